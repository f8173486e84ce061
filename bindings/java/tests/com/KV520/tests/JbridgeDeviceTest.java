// Jbridge against emulated tokens in a real JVM (run with -Xcheck:jni): the device functions
// of kv520.jar on the tokens of a kvtokend that jbridge_with_tokens starts for the run.
//   jbridge_with_tokens <n> java -Xcheck:jni -Djava.library.path=<dir> \
//        -cp kv520.jar:kv520_tests.jar com.KV520.tests.JbridgeDeviceTest <group> [<tokens>]
// Each group is one CTest test with tokens of its own, fresh ones: an empty root with the
// default PINs.
package com.KV520.tests;

import com.KV520.KV520;
import com.KV520.KVContext;
import java.math.BigInteger;
import java.nio.charset.StandardCharsets;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.time.LocalDate;
import java.util.Arrays;
import java.util.HashSet;
import java.util.Map;
import java.util.Queue;
import java.util.Set;
import java.util.concurrent.ConcurrentLinkedQueue;

public final class JbridgeDeviceTest {
    // The codes are spelled out here rather than taken from KV520, so that a wrong constant
    // in the class cannot hide a wrong result.
    static final int SUCCESS = 0x00000000;
    static final int INVALID_PARAMETER = 0xF0000002;
    static final int INSUFFICIENT_BUFFER = 0xF0000004;
    static final int DEVPIN_NOT_CHECK = 0xF0000006;
    static final int USERPIN_NOT_CHECK = 0xF0000007;
    static final int UNSUPPORTED = 0xF000000F;
    static final int FILE_NOT_FOUND = 0xF0000010;
    static final int ALREADY_OPENED = 0xF0000011;
    static final int FILE_EXISTED = 0xF000000E;
    static final int DIRECTORY_EXIST = 0xF0000012;
    static final int OFFSET_BEYOND = 0xF0000016;
    static final int FILE_TYPE_MISMATCH = 0xF0000017;
    static final int INVALID_CONTEXT = 0xF0000019;
    static final int INCORRECT_PIN = 0xF0000C00;  // plus the tries left
    static final int ERROR_UNKNOWN = 0xFFFFFFFF;

    // The PINs of every new directory.
    static final byte[] USER_PIN = ascii("40961375");
    static final byte[] DEV_PIN = ascii("409613754096137540961375");

    // The token's capacity and the overhead of a directory.
    static final int CARD_SPACE = 61988;
    static final int DIRECTORY_OVERHEAD = 102;

    interface Group {
        void run(Checks checks, String[] args);
    }

    static final Map<String, Group> GROUPS = Map.of(
            "enumeration", JbridgeDeviceTest::enumeration,
            "open-close", (checks, args) -> openClose(checks),
            "pins", (checks, args) -> pins(checks),
            "directories-and-files", (checks, args) -> directoriesAndFiles(checks),
            "execute", (checks, args) -> execute(checks),
            "control", (checks, args) -> control(checks),
            "key-pairs", (checks, args) -> keyPairs(checks),
            "open-context-refusals", (checks, args) -> openContextRefusals(checks),
            "threads", (checks, args) -> threads(checks));

    public static void main(String[] args) {
        Group group = args.length >= 1 ? GROUPS.get(args[0]) : null;
        if (group == null) {
            System.out.println("usage: JbridgeDeviceTest <" + String.join("|", GROUPS.keySet())
                               + "> [<tokens>]");
            System.exit(2);
        }
        Checks checks = new Checks();
        group.run(checks, args);
        System.exit(checks.finish(args[0]));
    }

    // ---- Helpers.

    static byte[] ascii(String text) {
        return text.getBytes(StandardCharsets.US_ASCII);
    }

    static byte[] filled(int length, int value) {
        byte[] bytes = new byte[length];
        Arrays.fill(bytes, (byte) value);
        return bytes;
    }

    static int le32(byte[] b) {
        return (b[0] & 0xFF) | (b[1] & 0xFF) << 8 | (b[2] & 0xFF) << 16 | (b[3] & 0xFF) << 24;
    }

    static int le32(byte[] b, int offset) {
        return le32(Arrays.copyOfRange(b, offset, offset + 4));
    }

    /** Enumerates the tokens, which must be exactly {@code n}; their contexts, not opened. */
    static KVContext[] enumerate(Checks checks, int n) {
        KVContext[] contexts = new KVContext[n];
        for (int i = 0; i < n; i++) {
            contexts[i] = new KVContext();
        }
        int[] count = {n};
        checks.code("KVEnum", SUCCESS, KV520.KVEnum(contexts, count));
        checks.equal("tokens found", n, count[0]);
        return contexts;
    }

    /** The first token, opened, with its root current and nothing verified. */
    static KVContext openFirst(Checks checks) {
        KVContext context = enumerate(checks, 1)[0];
        checks.code("KVOpen", SUCCESS, KV520.KVOpen(context));
        return context;
    }

    /**
     * The output of a control code that produces {@code length} bytes. outLen is given as 0
     * every time: the capacity is the out array's length.
     */
    static byte[] read(Checks checks, KVContext context, int code, int length) {
        byte[] out = filled(64, 0x5A);
        int[] returned = {-1};
        String what = String.format("KVControl(0x%02X)", code);
        checks.code(what, SUCCESS, KV520.KVControl(context, code, null, 0, out, 0, returned));
        checks.equal(what + " returned length", length, returned[0]);
        checks.bytes(what + " writes nothing past its output", filled(64 - length, 0x5A),
                     Arrays.copyOfRange(out, length, 64));
        return Arrays.copyOf(out, length);
    }

    static int freeSpace(Checks checks, KVContext context) {
        return le32(read(checks, context, KV520.KV_GET_DF_AVAILABLE_SPACE, 4));
    }

    /** KVControl's file information of {@code id}: ID, size and type. */
    static int fileInfo(KVContext context, String id, byte[] info) {
        return KV520.KVControl(context, KV520.KV_GET_EF_INFO, ascii(id), 4, info, 0, null);
    }

    static void verifyDeveloperPin(Checks checks, KVContext context) {
        checks.code("KVVerifyPin developer", SUCCESS,
                    KV520.KVVerifyPin(context, DEV_PIN, KV520.KV_DEV_PIN));
    }

    // ---- KVEnum: the count always comes back; dwIndex is set only when the array has room.

    /** Contexts whose fields hold marks that KVEnum must not change (dwIndex 1000 + i). */
    static KVContext[] marked(int length) {
        KVContext[] contexts = new KVContext[length];
        for (int i = 0; i < length; i++) {
            contexts[i] = new KVContext();
            contexts[i].dwIndex = 1000 + i;
            contexts[i].dwVersion = 7;
            contexts[i].dwCustomer = 8;
            contexts[i].hLock = 9;
        }
        return contexts;
    }

    static boolean untouched(KVContext c, int i) {
        return c.dwIndex == 1000 + i && untouchedBesidesIndex(c);
    }

    static boolean untouchedBesidesIndex(KVContext c) {
        return c.dwVersion == 7 && c.dwCustomer == 8 && c.hLock == 9 && c.bAtr.length == 16
            && c.bID.length == 8;
    }

    static void enumeration(Checks checks, String[] args) {
        final int n = Integer.parseInt(args[1]);
        int[] count = {99};

        if (n == 0) {
            // No token: the library's success with a count of 0, and nothing written.
            checks.code("KVEnum null array, no token", SUCCESS, KV520.KVEnum(null, count));
            checks.equal("count, no token", 0, count[0]);
            KVContext[] contexts = marked(2);
            count[0] = 2;
            checks.code("KVEnum array of 2, no token", SUCCESS, KV520.KVEnum(contexts, count));
            checks.equal("count after array of 2, no token", 0, count[0]);
            checks.that("elements untouched, no token",
                        untouched(contexts[0], 0) && untouched(contexts[1], 1));
            return;
        }

        checks.code("KVEnum null array", INSUFFICIENT_BUFFER, KV520.KVEnum(null, count));
        checks.equal("count after null array", n, count[0]);

        KVContext[] tooShort = marked(n - 1);
        count[0] = 99;
        checks.code("KVEnum array of n-1", INSUFFICIENT_BUFFER, KV520.KVEnum(tooShort, count));
        checks.equal("count after array of n-1", n, count[0]);
        for (int i = 0; i < tooShort.length; i++) {
            checks.that("short array element " + i + " untouched", untouched(tooShort[i], i));
        }

        for (int extra : new int[] {0, 1}) {
            KVContext[] contexts = marked(n + extra);
            count[0] = 0;
            String what = "KVEnum array of n+" + extra;
            checks.code(what, SUCCESS, KV520.KVEnum(contexts, count));
            checks.equal(what + " count", n, count[0]);
            for (int i = 0; i < n; i++) {
                checks.equal(what + " dwIndex " + i, i, contexts[i].dwIndex);
                checks.that(what + " element " + i + " keeps its other fields",
                            untouchedBesidesIndex(contexts[i]));
            }
            if (extra == 1) {
                checks.that(what + " element beyond the count untouched",
                            untouched(contexts[n], n));
            }
        }

        // A null element below the count refuses the whole call before anything is written;
        // one beyond the count does not matter.
        for (int hole : new int[] {0, n - 1}) {
            KVContext[] contexts = marked(n);
            contexts[hole] = null;
            count[0] = 0;
            String what = "KVEnum null element " + hole;
            checks.code(what, INVALID_PARAMETER, KV520.KVEnum(contexts, count));
            checks.equal(what + " count", n, count[0]);
            for (int i = 0; i < n; i++) {
                checks.that(what + " element " + i + " untouched",
                            contexts[i] == null || untouched(contexts[i], i));
            }
        }
        KVContext[] withNullBeyond = marked(n + 1);
        withNullBeyond[n] = null;
        checks.code("KVEnum null element beyond the count", SUCCESS,
                    KV520.KVEnum(withNullBeyond, count));

        // Elements of a subclass and of the class itself, in either order.
        KVContext[] mixed = marked(n);
        mixed[0] = new KVContext() {};
        checks.code("KVEnum subclass first", SUCCESS, KV520.KVEnum(mixed, count));
        checks.that("subclass first: all indexes set",
                    mixed[0].dwIndex == 0 && mixed[n - 1].dwIndex == n - 1);
        mixed = marked(n);
        mixed[n - 1] = new KVContext() {};
        checks.code("KVEnum subclass last", SUCCESS, KV520.KVEnum(mixed, count));
        checks.that("subclass last: all indexes set",
                    mixed[0].dwIndex == 0 && mixed[n - 1].dwIndex == n - 1);

        // Every index names a token of its own: each opens, and the serial numbers differ.
        KVContext[] tokens = enumerate(checks, n);
        Set<String> serials = new HashSet<>();
        for (KVContext token : tokens) {
            checks.code("KVOpen slot " + token.dwIndex, SUCCESS, KV520.KVOpen(token));
            serials.add(Arrays.toString(token.bID));
        }
        checks.equal("distinct serial numbers", n, serials.size());
        for (KVContext token : tokens) {
            checks.code("KVClose slot " + token.dwIndex, SUCCESS, KV520.KVClose(token));
        }
    }

    // ---- KVOpen and KVClose: the fields they fill and clear.

    static void openClose(Checks checks) {
        KVContext[] tokens = enumerate(checks, 2);
        for (KVContext c : tokens) {
            String what = "token " + c.dwIndex;
            byte[] oldAtr = c.bAtr;
            byte[] oldId = c.bID;
            c.dwVersion = -1;
            c.dwCustomer = -1;
            checks.code(what + " KVOpen", SUCCESS, KV520.KVOpen(c));
            checks.equal(what + " hLock is not written back", 0, c.hLock);
            checks.that(what + " bAtr is a new array of 16 bytes",
                        c.bAtr != oldAtr && c.bAtr.length == 16);
            checks.that(what + " bID is a new array of 8 bytes", c.bID != oldId && c.bID.length == 8);
            checks.bytes(what + " the old bAtr array is left alone", new byte[16], oldAtr);
            checks.bytes(what + " bAtr is the token's ATR",
                         read(checks, c, KV520.KV_GET_DEVICE_ATR, 16), c.bAtr);
            checks.bytes(what + " bID is the token's serial number",
                         read(checks, c, KV520.KV_GET_SERIAL_NUMBER, 8), c.bID);
            checks.equal(what + " dwVersion is card OS 2.1", 0x0201, c.dwVersion);
            checks.equal(what + " dwCustomer is the token's customer number",
                         le32(read(checks, c, KV520.KV_GET_CUSTOMER_NAME, 4)), c.dwCustomer);
        }
        checks.that("the two tokens' serial numbers differ",
                    !Arrays.equals(tokens[0].bID, tokens[1].bID));

        // Opening an open slot changes nothing in the object.
        KVContext again = new KVContext();
        again.dwIndex = 0;
        again.dwVersion = 7;
        again.dwCustomer = 8;
        byte[] againAtr = again.bAtr;
        checks.code("KVOpen of an open slot", ALREADY_OPENED, KV520.KVOpen(again));
        checks.that("nothing written by the refused open",
                    again.dwVersion == 7 && again.dwCustomer == 8 && again.bAtr == againAtr
                        && again.hLock == 0);

        // KVClose clears hLock, whatever the program kept there; a second close keeps it.
        KVContext first = tokens[0];
        first.hLock = 1234;
        checks.code("KVClose", SUCCESS, KV520.KVClose(first));
        checks.equal("hLock after KVClose", 0, first.hLock);
        first.hLock = 55;
        checks.code("KVClose twice", INVALID_CONTEXT, KV520.KVClose(first));
        checks.equal("hLock after the refused close", 55, first.hLock);
        checks.code("KVControl on the closed slot", INVALID_CONTEXT,
                    KV520.KVControl(first, KV520.KV_GET_DEVICE_ATR, null, 0, new byte[16], 16,
                                    null));
        checks.code("the other slot still answers", SUCCESS,
                    KV520.KVControl(tokens[1], KV520.KV_GET_DEVICE_ATR, null, 0, new byte[16], 0,
                                    null));

        // The slot opens again without a new enumeration.
        first.hLock = 0;
        byte[] atr = first.bAtr.clone();
        checks.code("KVOpen after KVClose", SUCCESS, KV520.KVOpen(first));
        checks.bytes("the same ATR after reopening", atr, first.bAtr);
        checks.code("KVClose after reopening", SUCCESS, KV520.KVClose(first));

        // KVOpen reads hLock: a value other than 0 says the device is open already, so
        // nothing is opened and this closed slot has no device to ask. The failed open leaves
        // the slot open until KVClose.
        first.hLock = 1;
        checks.code("KVOpen with hLock 1", ERROR_UNKNOWN, KV520.KVOpen(first));
        checks.equal("hLock after that open", 1, first.hLock);
        checks.code("KVClose after that open", SUCCESS, KV520.KVClose(first));
        checks.equal("hLock after that close", 0, first.hLock);
        checks.code("KVOpen with hLock 0 again", SUCCESS, KV520.KVOpen(first));

        for (KVContext c : tokens) {
            checks.code("KVClose token " + c.dwIndex, SUCCESS, KV520.KVClose(c));
        }
    }

    // ---- KVVerifyPin and KVChangePin: the PIN lengths are the arrays' lengths.

    static void pins(Checks checks) {
        KVContext c = openFirst(checks);
        checks.code("verify the default user PIN", SUCCESS,
                    KV520.KVVerifyPin(c, USER_PIN, KV520.KV_USER_PIN));
        checks.code("verify the default developer PIN", SUCCESS,
                    KV520.KVVerifyPin(c, DEV_PIN, KV520.KV_DEV_PIN));
        checks.code("verify a wrong user PIN", INCORRECT_PIN | 14,
                    KV520.KVVerifyPin(c, ascii("00000000"), KV520.KV_USER_PIN));
        checks.code("verify the user PIN again", SUCCESS,
                    KV520.KVVerifyPin(c, USER_PIN, KV520.KV_USER_PIN));
        checks.code("verify a 7-byte user PIN", INVALID_PARAMETER,
                    KV520.KVVerifyPin(c, ascii("4096137"), KV520.KV_USER_PIN));
        checks.code("verify an 8-byte developer PIN", INVALID_PARAMETER,
                    KV520.KVVerifyPin(c, USER_PIN, KV520.KV_DEV_PIN));
        checks.code("verify a null PIN", INVALID_PARAMETER,
                    KV520.KVVerifyPin(c, null, KV520.KV_USER_PIN));

        // The int lengths of KVChangePin are not used: 99 passes the arrays' 8 bytes.
        byte[] newUser = ascii("87654321");
        checks.code("change the user PIN, lengths 99", SUCCESS,
                    KV520.KVChangePin(c, USER_PIN, 99, newUser, 99, KV520.KV_USER_PIN, 5));
        checks.code("the old user PIN is wrong now (tries 5, one used)", INCORRECT_PIN | 4,
                    KV520.KVVerifyPin(c, USER_PIN, KV520.KV_USER_PIN));
        checks.code("the new user PIN", SUCCESS, KV520.KVVerifyPin(c, newUser, KV520.KV_USER_PIN));
        checks.code("change with a 9-byte old PIN and length 8", INVALID_PARAMETER,
                    KV520.KVChangePin(c, ascii("876543210"), 8, USER_PIN, 8, KV520.KV_USER_PIN,
                                      5));
        checks.code("change to a null PIN", INVALID_PARAMETER,
                    KV520.KVChangePin(c, newUser, 8, null, 8, KV520.KV_USER_PIN, 5));
        checks.code("the new user PIN still holds", SUCCESS,
                    KV520.KVVerifyPin(c, newUser, KV520.KV_USER_PIN));

        // The developer PIN, with try count 0 (the library sends 255) and lengths 0.
        byte[] newDev = ascii("abcdefghijklmnopqrstuvwx");
        checks.code("change the developer PIN", SUCCESS,
                    KV520.KVChangePin(c, DEV_PIN, 0, newDev, 0, KV520.KV_DEV_PIN, 0));
        checks.code("the new developer PIN", SUCCESS,
                    KV520.KVVerifyPin(c, newDev, KV520.KV_DEV_PIN));
        checks.code("the old developer PIN is wrong now (tries 255, one used)", INCORRECT_PIN | 254,
                    KV520.KVVerifyPin(c, DEV_PIN, KV520.KV_DEV_PIN));
        checks.code("KVClose", SUCCESS, KV520.KVClose(c));
    }

    // ---- Directories, files, writes and paths.

    static void directoriesAndFiles(Checks checks) {
        KVContext c = openFirst(checks);
        final int rootFree = freeSpace(checks, c);
        checks.equal("a fresh root's free space", CARD_SPACE - DIRECTORY_OVERHEAD, rootFree);
        checks.code("KVCreateDir of a root that exists, null ID", DIRECTORY_EXIST,
                    KV520.KVCreateDir(c, null, 0, KV520.KV_ROOT_DIR));
        checks.code("KVCreateDir without the developer PIN", DEVPIN_NOT_CHECK,
                    KV520.KVCreateDir(c, "1001", 5000, KV520.KV_SUB_DIR));
        verifyDeveloperPin(checks, c);
        checks.code("KVCreateDir 1001", SUCCESS,
                    KV520.KVCreateDir(c, "1001", 5000, KV520.KV_SUB_DIR));
        checks.equal("1001 is current", 5000 - DIRECTORY_OVERHEAD, freeSpace(checks, c));
        checks.code("a new current directory has nothing verified", DEVPIN_NOT_CHECK,
                    KV520.KVCreateFile(c, "0010", 32, KV520.FILE_TYPE_DATA));
        verifyDeveloperPin(checks, c);
        checks.code("KVCreateDir 1001\\1002", SUCCESS,
                    KV520.KVCreateDir(c, "1002", 600, KV520.KV_SUB_DIR));
        checks.equal("1002 is current", 600 - DIRECTORY_OVERHEAD, freeSpace(checks, c));

        // Files in 1001.
        checks.code("KVChangeDir \\1001", SUCCESS, KV520.KVChangeDir(c, "\\1001"));
        verifyDeveloperPin(checks, c);
        checks.code("KVCreateFile 0010", SUCCESS,
                    KV520.KVCreateFile(c, "0010", 32, KV520.FILE_TYPE_DATA));
        checks.code("KVCreateFile 0011", SUCCESS,
                    KV520.KVCreateFile(c, "0011", 3000, KV520.FILE_TYPE_DATA));
        checks.code("KVCreateFile 0010 again", FILE_EXISTED,
                    KV520.KVCreateFile(c, "0010", 32, KV520.FILE_TYPE_DATA));
        byte[] info = filled(5, 0x5A);
        checks.code("file information of 0010", SUCCESS, fileInfo(c, "0010", info));
        checks.bytes("0010: ID, size 32, data file", new byte[] {0x10, 0, 32, 0, 1}, info);

        // Writes: len bytes of the array at the offset, as given.
        byte[] data = {1, 2, 3, 4, 5, 6, 7, 8};
        checks.code("write 5 of 8 bytes at 2", SUCCESS, KV520.KVWriteFile(c, "0010", 2, data, 5));
        checks.code("write 2 bytes at 30", SUCCESS, KV520.KVWriteFile(c, "0010", 30, data, 2));
        checks.code("write 3 bytes at 30 runs past the file", OFFSET_BEYOND,
                    KV520.KVWriteFile(c, "0010", 30, data, 3));
        checks.code("write 0 bytes", SUCCESS, KV520.KVWriteFile(c, "0010", 0, data, 0));
        checks.code("write to a missing file", FILE_NOT_FOUND,
                    KV520.KVWriteFile(c, "0099", 0, data, 1));
        byte[] small = new byte[32];
        System.arraycopy(data, 0, small, 2, 5);
        System.arraycopy(data, 0, small, 30, 2);
        ExpectedTokenFiles.expect(checks, 0, "1001/0010", small);

        // A write of several chunks.
        byte[] pattern = new byte[2500];
        for (int i = 0; i < pattern.length; i++) {
            pattern[i] = (byte) (i * 7 + 3);
        }
        checks.code("write 2500 bytes at 16", SUCCESS,
                    KV520.KVWriteFile(c, "0011", 16, pattern, pattern.length));
        byte[] large = new byte[3000];
        System.arraycopy(pattern, 0, large, 16, pattern.length);
        ExpectedTokenFiles.expect(checks, 0, "1001/0011", large);

        // Absolute paths of any depth: the standard library build refuses these shapes with
        // KV_E_DIR_NOT_FOUND before it selects anything below the root.
        checks.code("KVChangeDir \\", SUCCESS, KV520.KVChangeDir(c, "\\"));
        checks.equal("the root is current", rootFree - 5000, freeSpace(checks, c));
        checks.code("KVChangeDir \\1001\\1002\\..", SUCCESS,
                    KV520.KVChangeDir(c, "\\1001\\1002\\.."));
        checks.code("1001 is current: its file 0010 is there", SUCCESS,
                    fileInfo(c, "0010", new byte[5]));
        checks.code("KVChangeDir \\1001\\1002\\1003", FILE_NOT_FOUND,
                    KV520.KVChangeDir(c, "\\1001\\1002\\1003"));
        checks.equal("the walk reached 1002", 600 - DIRECTORY_OVERHEAD, freeSpace(checks, c));
        checks.code("KVChangeDir \\3F01\\3F02\\3F03 (3F01 is reserved: no such directory)",
                    FILE_NOT_FOUND, KV520.KVChangeDir(c, "\\3F01\\3F02\\3F03"));
        checks.equal("the root is current after it", rootFree - 5000, freeSpace(checks, c));
        checks.code("KVChangeDir 1001\\1002 (relative)", SUCCESS,
                    KV520.KVChangeDir(c, "1001\\1002"));
        checks.equal("1002 is current again", 600 - DIRECTORY_OVERHEAD, freeSpace(checks, c));
        checks.code("KVChangeDir ..", SUCCESS, KV520.KVChangeDir(c, ".."));
        checks.equal("1001 is current again", 5000 - DIRECTORY_OVERHEAD - 600 - 2 * 16 - 32 - 3000,
                     freeSpace(checks, c));

        // Erasing the current directory: only a null or empty text is allowed.
        checks.code("KVChangeDir \\1001\\1002", SUCCESS, KV520.KVChangeDir(c, "\\1001\\1002"));
        verifyDeveloperPin(checks, c);
        checks.code("KVEraseDir with a text", INVALID_PARAMETER, KV520.KVEraseDir(c, "1002"));
        checks.code("KVEraseDir with an empty text", SUCCESS, KV520.KVEraseDir(c, ""));
        checks.code("1002 is gone", FILE_NOT_FOUND, KV520.KVChangeDir(c, "\\1001\\1002"));
        checks.code("KVClose", SUCCESS, KV520.KVClose(c));
    }

    // ---- KVExecute: the token's answer, whatever it is, comes back as the library maps it.

    static void execute(Checks checks) {
        KVContext c = openFirst(checks);
        verifyDeveloperPin(checks, c);
        // LCALL 0xFF00, LCALL 0xFF01: an 8051 program that ends at once without a response
        byte[] program = {0x12, (byte) 0xFF, 0x00, 0x12, (byte) 0xFF, 0x01};
        checks.code("KVCreateFile program 0020", SUCCESS,
                    KV520.KVCreateFile(c, "0020", 16, KV520.FILE_TYPE_EXE));
        checks.code("write the program", SUCCESS,
                    KV520.KVWriteFile(c, "0020", 0, program, program.length));
        checks.code("KVCreateFile data 0021", SUCCESS,
                    KV520.KVCreateFile(c, "0021", 8, KV520.FILE_TYPE_DATA));

        byte[] in = {1, 2, 3, 4, 5, 6};
        byte[] out = filled(10, 0x5A);
        int[] returned = {-1};
        checks.code("execute without the user PIN", USERPIN_NOT_CHECK,
                    KV520.KVExecute(c, "0020", in, 6, out, 1000, returned));
        checks.code("KVVerifyPin user", SUCCESS, KV520.KVVerifyPin(c, USER_PIN, KV520.KV_USER_PIN));
        // The program runs and answers no bytes: nothing is written to the output.
        checks.code("execute the program", SUCCESS,
                    KV520.KVExecute(c, "0020", in, 6, out, 1000, returned));
        checks.equal("returned length", 0, returned[0]);
        returned[0] = -1;
        checks.code("execute the program without input or output", SUCCESS,
                    KV520.KVExecute(c, "0020", null, 0, null, 0, null));
        checks.code("execute a data file", FILE_TYPE_MISMATCH,
                    KV520.KVExecute(c, "0021", in, 6, out, 1000, returned));
        checks.code("execute a missing file", FILE_NOT_FOUND,
                    KV520.KVExecute(c, "0022", in, 6, out, 1000, returned));
        checks.code("execute with 1025 input bytes", INVALID_PARAMETER,
                    KV520.KVExecute(c, "0020", new byte[1025], 1025, out, 1000, returned));
        checks.bytes("out untouched", filled(10, 0x5A), out);
        checks.equal("returned untouched", -1, returned[0]);

        String[] text = new String[1];
        checks.code("text of the execute answer", SUCCESS,
                    KV520.KVFormatErrorMessage(FILE_TYPE_MISMATCH, text));
        checks.that("the execute answer has a text", text[0] != null && !text[0].isEmpty());
        ExpectedTokenFiles.expect(checks, 0, "0020", Arrays.copyOf(program, 16));
        checks.code("KVClose", SUCCESS, KV520.KVClose(c));
    }

    // ---- KVControl: inputs as given, outputs into the arrays, capacities from the arrays.

    static void control(Checks checks) {
        KVContext c = openFirst(checks);

        checks.code("LED on", SUCCESS, KV520.KVControl(c, KV520.KV_LED_UP, null, 0, null, 0, null));
        checks.code("LED off", SUCCESS,
                    KV520.KVControl(c, KV520.KV_LED_DOWN, null, 0, null, 0, null));
        byte[] blink = {5, 1, 0, 0};
        checks.code("LED blink", SUCCESS,
                    KV520.KVControl(c, KV520.KV_LED_WINK, blink, 4, null, 0, null));
        checks.code("LED blink with inLen 3 of 4 bytes", INVALID_PARAMETER,
                    KV520.KVControl(c, KV520.KV_LED_WINK, blink, 3, null, 0, null));

        checks.bytes("serial number is bID", c.bID,
                     read(checks, c, KV520.KV_GET_SERIAL_NUMBER, 8));
        checks.equal("usable space", CARD_SPACE,
                     le32(read(checks, c, KV520.KV_GET_DEVICE_USABLE_SPACE, 4)));
        checks.bytes("ATR is bAtr", c.bAtr, read(checks, c, KV520.KV_GET_DEVICE_ATR, 16));
        checks.equal("customer number is dwCustomer", c.dwCustomer,
                     le32(read(checks, c, KV520.KV_GET_CUSTOMER_NAME, 4)));
        byte[] date = read(checks, c, KV520.KV_GET_MANUFACTURE_DATE, 6);
        checks.that("manufacture date: a month and a day",
                    date[1] >= 1 && date[1] <= 12 && date[2] >= 1 && date[2] <= 31);
        checks.bytes("card-OS version 2.1, little-endian", new byte[] {1, 2},
                     read(checks, c, KV520.KV_GET_COS_VERSION, 2));
        checks.equal("free space of the root", CARD_SPACE - DIRECTORY_OVERHEAD, freeSpace(checks, c));
        checks.bytes("the token has a clock", new byte[] {1},
                     read(checks, c, KV520.KV_GET_CLOCK_STATUS, 1));
        int yearBefore = LocalDate.now().getYear();
        byte[] clock = read(checks, c, KV520.KV_GET_CURRENT_TIME, 36);
        int yearAfter = LocalDate.now().getYear();
        int year = 1900 + le32(clock, 20);
        int month = le32(clock, 16);
        checks.that("clock: this year (" + year + ") and a month from 0",
                    year >= yearBefore && year <= yearAfter && month >= 0 && month <= 11);

        // The capacity is the out array's length whatever outLen says; a refused output
        // array is left as it was.
        byte[] out15 = filled(15, 0x5A);
        int[] returned = {-1};
        checks.code("ATR into 15 bytes, outLen 1000", INVALID_PARAMETER,
                    KV520.KVControl(c, KV520.KV_GET_DEVICE_ATR, null, 0, out15, 1000, returned));
        byte[] out7 = filled(7, 0x5A);
        checks.code("serial number into 7 bytes, outLen 1000", INVALID_PARAMETER,
                    KV520.KVControl(c, KV520.KV_GET_SERIAL_NUMBER, null, 0, out7, 1000,
                                    returned));
        checks.code("file information of a 3-character text in a 4-byte array", INVALID_PARAMETER,
                    KV520.KVControl(c, KV520.KV_GET_EF_INFO, ascii("0010"), 3, new byte[5], 5,
                                    returned));
        checks.bytes("15-byte out untouched", filled(15, 0x5A), out15);
        checks.bytes("7-byte out untouched", filled(7, 0x5A), out7);
        checks.equal("returned untouched", -1, returned[0]);
        byte[] atr = new byte[16];
        checks.code("ATR without a returned array", SUCCESS,
                    KV520.KVControl(c, KV520.KV_GET_DEVICE_ATR, null, 0, atr, 0, null));
        checks.bytes("ATR without a returned array", c.bAtr, atr);

        // Settings: the input bytes reach the token.
        checks.code("set device type 2", SUCCESS,
                    KV520.KVControl(c, KV520.KV_SET_DEVICE_TYPE, new byte[] {2, 9}, 1, null, 0,
                                    null));
        checks.bytes("device type 2", new byte[] {2},
                     read(checks, c, KV520.KV_GET_DEVICE_TYPE, 1));
        checks.code("set device type 4", SUCCESS,
                    KV520.KVControl(c, KV520.KV_SET_DEVICE_TYPE, new byte[] {4}, 1, null, 0, null));
        checks.bytes("device type 4", new byte[] {4},
                     read(checks, c, KV520.KV_GET_DEVICE_TYPE, 1));

        // The customer number derives from the first inLen bytes of the seed array.
        byte[] seed = ascii("jbridge seed, and bytes beyond it");
        checks.code("set the customer number without the root's developer PIN", DEVPIN_NOT_CHECK,
                    KV520.KVControl(c, KV520.KV_SET_CUSTOMER_NAME, seed, 13, null, 0, null));
        verifyDeveloperPin(checks, c);
        checks.code("set the customer number", SUCCESS,
                    KV520.KVControl(c, KV520.KV_SET_CUSTOMER_NAME, seed, 13, null, 0, null));
        int customer = le32(sha256(Arrays.copyOf(seed, 13)));
        checks.equal("the customer number of the seed", customer,
                     le32(read(checks, c, KV520.KV_GET_CUSTOMER_NAME, 4)));

        // Set ATR: the library verifies the developer PIN of its setting (the default here).
        byte[] newAtr = new byte[16];
        for (int i = 0; i < 16; i++) {
            newAtr[i] = (byte) (0xA0 + i);
        }
        checks.code("set the ATR", SUCCESS,
                    KV520.KVControl(c, KV520.KV_SET_DEVICE_ATR, newAtr, 16, null, 0, null));
        checks.bytes("the new ATR", newAtr, read(checks, c, KV520.KV_GET_DEVICE_ATR, 16));

        // Opening again brings both into the context.
        checks.code("KVClose", SUCCESS, KV520.KVClose(c));
        checks.code("KVOpen", SUCCESS, KV520.KVOpen(c));
        checks.bytes("bAtr after reopening", newAtr, c.bAtr);
        checks.equal("dwCustomer after reopening", customer, c.dwCustomer);

        // Reset: the root selected, nothing verified.
        verifyDeveloperPin(checks, c);
        checks.code("reset", SUCCESS,
                    KV520.KVControl(c, KV520.KV_RESET_DEVICE, null, 0, null, 0, null));
        checks.code("nothing verified after the reset", DEVPIN_NOT_CHECK,
                    KV520.KVCreateFile(c, "0001", 8, KV520.FILE_TYPE_DATA));

        for (int code : new int[] {0, 4, 48}) {
            checks.code("unknown control code " + code, INVALID_PARAMETER,
                        KV520.KVControl(c, code, null, 0, new byte[64], 64, null));
        }
        checks.code("KVClose", SUCCESS, KV520.KVClose(c));
    }

    static byte[] sha256(byte[] bytes) {
        try {
            return MessageDigest.getInstance("SHA-256").digest(bytes);
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException(e);
        }
    }

    // ---- KVGenRsaKey: capacities from the key arrays, key files back into them.

    /** A big-endian number from {@code length} bytes at {@code offset}. */
    static BigInteger number(byte[] bytes, int offset, int length) {
        return new BigInteger(1, Arrays.copyOfRange(bytes, offset, offset + length));
    }

    /**
     * Checks the two key files of a {@code bits}-bit pair with public exponent {@code e}: the
     * public file holds the modulus and the exponent, the private file starts with the
     * primes p and q, whose product is the modulus.
     */
    static void checkKeyPair(Checks checks, String what, int bits, int e, byte[] pub, byte[] pri) {
        int n = bits / 8;
        int half = n / 2;
        checks.bytes(what + " modulus item head", new byte[] {0, 0, (byte) (n >> 8), (byte) n},
                     Arrays.copyOf(pub, 4));
        checks.bytes(what + " exponent item head", new byte[] {0, 0, 0, 4},
                     Arrays.copyOfRange(pub, 4 + n, 8 + n));
        checks.equal(what + " exponent", BigInteger.valueOf(e), number(pub, 8 + n, 4));
        BigInteger modulus = number(pub, 4, n);
        checks.equal(what + " modulus bits", bits, modulus.bitLength());
        checks.bytes(what + " p item head", new byte[] {1, 0, (byte) (half >> 8), (byte) half},
                     Arrays.copyOf(pri, 4));
        BigInteger p = number(pri, 4, half);
        BigInteger q = number(pri, 8 + half, half);
        checks.equal(what + " p * q is the modulus", modulus, p.multiply(q));
    }

    static void keyPairs(Checks checks) {
        KVContext c = openFirst(checks);
        verifyDeveloperPin(checks, c);
        int[] pubLen = {-1};
        int[] priLen = {-1};

        // Too small: the needed size comes back, nothing is generated.
        checks.code("1024 bits into 100 and 300 bytes", INSUFFICIENT_BUFFER,
                    KV520.KVGenRsaKey(c, 1024, 65537, "0030", "0031", new byte[100], pubLen,
                                      new byte[300], priLen));
        checks.equal("public size needed", 140, pubLen[0]);
        checks.equal("private capacity is the private array's length", 300, priLen[0]);
        checks.code("1024 bits into 140 and 300 bytes", INSUFFICIENT_BUFFER,
                    KV520.KVGenRsaKey(c, 1024, 65537, "0030", "0031", new byte[140], pubLen,
                                      new byte[300], priLen));
        checks.equal("public size after that", 140, pubLen[0]);
        checks.equal("private size needed", 340, priLen[0]);
        checks.code("512 bits without key arrays", INSUFFICIENT_BUFFER,
                    KV520.KVGenRsaKey(c, 512, 65537, "0030", "0031", null, pubLen, null, priLen));
        checks.equal("public size needed for 512 bits", 76, pubLen[0]);
        checks.equal("private capacity of a null array", 0, priLen[0]);
        checks.code("4096 bits with room for 2048", INVALID_PARAMETER,
                    KV520.KVGenRsaKey(c, 4096, 65537, "0030", "0031", new byte[268], pubLen,
                                      new byte[660], priLen));
        checks.code("no key file was made", FILE_NOT_FOUND, fileInfo(c, "0030", new byte[5]));

        // 512 bits: 76 and 180 bytes; a larger array keeps what lies beyond the file.
        byte[] pub = filled(80, 0x5A);
        byte[] pri = filled(180, 0x5A);
        checks.code("512 bits", SUCCESS,
                    KV520.KVGenRsaKey(c, 512, 65537, "0030", "0031", pub, pubLen, pri, priLen));
        checks.equal("512-bit public key file", 76, pubLen[0]);
        checks.equal("512-bit private key file", 180, priLen[0]);
        checks.bytes("bytes beyond the public key file untouched", filled(4, 0x5A),
                     Arrays.copyOfRange(pub, 76, 80));
        checkKeyPair(checks, "512 bits", 512, 65537, pub, pri);
        byte[] info = new byte[5];
        checks.code("file information of 0030", SUCCESS, fileInfo(c, "0030", info));
        checks.bytes("0030: public key file of 76 bytes", new byte[] {0x30, 0, 76, 0, 2}, info);
        checks.code("file information of 0031", SUCCESS, fileInfo(c, "0031", info));
        checks.bytes("0031: private key file of 180 bytes",
                     new byte[] {0x31, 0, (byte) 180, 0, 3}, info);
        ExpectedTokenFiles.expect(checks, 0, "0030", Arrays.copyOf(pub, 76));
        ExpectedTokenFiles.expect(checks, 0, "0031", pri);

        // 1024 bits: 140 and 340 bytes exactly.
        byte[] pub1024 = new byte[140];
        byte[] pri1024 = new byte[340];
        checks.code("1024 bits", SUCCESS,
                    KV520.KVGenRsaKey(c, 1024, 3, "0040", "0041", pub1024, pubLen, pri1024,
                                      priLen));
        checks.equal("1024-bit public key file", 140, pubLen[0]);
        checks.equal("1024-bit private key file", 340, priLen[0]);
        checkKeyPair(checks, "1024 bits", 1024, 3, pub1024, pri1024);
        ExpectedTokenFiles.expect(checks, 0, "0040", pub1024);
        ExpectedTokenFiles.expect(checks, 0, "0041", pri1024);

        checks.code("KVChangeDir \\", SUCCESS, KV520.KVChangeDir(c, "\\"));
        checks.code("key pair without the developer PIN", DEVPIN_NOT_CHECK,
                    KV520.KVGenRsaKey(c, 512, 65537, "0050", "0051", new byte[76], pubLen,
                                      new byte[180], priLen));
        checks.code("KVClose", SUCCESS, KV520.KVClose(c));
    }

    // ---- Refused lengths and nulls with an open context: nothing reaches the token.

    static void openContextRefusals(Checks checks) {
        KVContext c = openFirst(checks);
        verifyDeveloperPin(checks, c);
        byte[] content = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, (byte) 0x88};
        checks.code("KVCreateFile 0030", SUCCESS,
                    KV520.KVCreateFile(c, "0030", 8, KV520.FILE_TYPE_DATA));
        checks.code("KVWriteFile 0030", SUCCESS, KV520.KVWriteFile(c, "0030", 0, content, 8));
        ExpectedTokenFiles.expect(checks, 0, "0030", content);
        int customer = le32(read(checks, c, KV520.KV_GET_CUSTOMER_NAME, 4));

        byte[] four = {9, 9, 9, 9};
        byte[] out = filled(16, 0x5A);
        int[] returned = {-1};
        int[] pubLen = {-1};
        int[] priLen = {-1};
        JbridgeTest.Case[] cases = {
            new JbridgeTest.Case("write 5 of 4 bytes", () -> KV520.KVWriteFile(c, "0030", 0, four, 5)),
            new JbridgeTest.Case("write -1 bytes", () -> KV520.KVWriteFile(c, "0030", 0, four, -1)),
            new JbridgeTest.Case("write 1 byte of null",
                                 () -> KV520.KVWriteFile(c, "0030", 0, null, 1)),
            new JbridgeTest.Case("write to a null file ID",
                                 () -> KV520.KVWriteFile(c, null, 0, four, 4)),
            new JbridgeTest.Case("customer seed of 5 of 4 bytes",
                                 () -> KV520.KVControl(c, KV520.KV_SET_CUSTOMER_NAME, four, 5, out,
                                                       16, returned)),
            new JbridgeTest.Case("ATR with an empty returned array",
                                 () -> KV520.KVControl(c, KV520.KV_GET_DEVICE_ATR, null, 0, out,
                                                       16, new int[0])),
            new JbridgeTest.Case("ATR into a null array, outLen 16",
                                 () -> KV520.KVControl(c, KV520.KV_GET_DEVICE_ATR, null, 0, null,
                                                       16, returned)),
            new JbridgeTest.Case("execute with inLen 5 of 4 bytes",
                                 () -> KV520.KVExecute(c, "0030", four, 5, out, 16, returned)),
            new JbridgeTest.Case("key pair with a null pubLen",
                                 () -> KV520.KVGenRsaKey(c, 512, 65537, "0040", "0041",
                                                         new byte[76], null, new byte[180],
                                                         priLen)),
            new JbridgeTest.Case("key pair with a null private file ID",
                                 () -> KV520.KVGenRsaKey(c, 512, 65537, "0040", null,
                                                         new byte[76], pubLen, new byte[180],
                                                         priLen)),
            new JbridgeTest.Case("create a file with a null ID",
                                 () -> KV520.KVCreateFile(c, null, 8, KV520.FILE_TYPE_DATA)),
            new JbridgeTest.Case("create a sub-directory with a null ID",
                                 () -> KV520.KVCreateDir(c, null, 500, KV520.KV_SUB_DIR)),
            new JbridgeTest.Case("change to a null path", () -> KV520.KVChangeDir(c, null)),
            new JbridgeTest.Case("verify a null PIN",
                                 () -> KV520.KVVerifyPin(c, null, KV520.KV_DEV_PIN)),
            new JbridgeTest.Case("change the developer PIN to null",
                                 () -> KV520.KVChangePin(c, DEV_PIN, 24, null, 24,
                                                         KV520.KV_DEV_PIN, 3)),
            new JbridgeTest.Case("KVEnum with a null count",
                                 () -> KV520.KVEnum(new KVContext[] {c}, null)),
            new JbridgeTest.Case("KVOpen(null)", () -> KV520.KVOpen(null)),
            new JbridgeTest.Case("KVClose(null)", () -> KV520.KVClose(null)),
            new JbridgeTest.Case("KVControl(null)",
                                 () -> KV520.KVControl(null, KV520.KV_GET_DEVICE_ATR, null, 0, out,
                                                       16, returned)),
            new JbridgeTest.Case("KVFormatErrorMessage(null)",
                                 () -> KV520.KVFormatErrorMessage(0, null)),
        };
        for (JbridgeTest.Case refused : cases) {
            checks.code(refused.name(), INVALID_PARAMETER, refused.call().run());
        }
        checks.bytes("out untouched", filled(16, 0x5A), out);
        checks.equal("returned untouched", -1, returned[0]);
        checks.equal("priLen untouched by the refused key pair", -1, priLen[0]);
        checks.code("no key file was made", FILE_NOT_FOUND, fileInfo(c, "0040", new byte[5]));

        // The token and the context are as they were: the root current, its developer PIN
        // still verified, the customer number unchanged, the slot open.
        checks.equal("customer number unchanged", customer,
                     le32(read(checks, c, KV520.KV_GET_CUSTOMER_NAME, 4)));
        checks.code("the developer PIN is unchanged and still verified", SUCCESS,
                    KV520.KVCreateFile(c, "0031", 8, KV520.FILE_TYPE_DATA));
        checks.equal("dwIndex unchanged", 0, c.dwIndex);
        checks.code("KVClose", SUCCESS, KV520.KVClose(c));
    }

    // ---- The natives keep no state: threads call them at once on two tokens.

    static void threads(Checks checks) {
        KVContext[] tokens = enumerate(checks, 2);
        for (KVContext t : tokens) {
            checks.code("KVOpen token " + t.dwIndex, SUCCESS, KV520.KVOpen(t));
        }
        String[] expectedText = new String[1];
        KV520.KVFormatErrorMessage(INVALID_PARAMETER, expectedText);

        Queue<String> failures = new ConcurrentLinkedQueue<>();
        Thread[] threads = new Thread[4];
        for (int t = 0; t < threads.length; t++) {
            KVContext token = tokens[t % 2];
            String name = "thread " + t;
            threads[t] = new Thread(() -> {
                for (int i = 0; i < 50; i++) {
                    byte[] atr = new byte[16];
                    byte[] serial = new byte[8];
                    int[] returned = {0};
                    String[] text = new String[1];
                    int atrCode = KV520.KVControl(token, KV520.KV_GET_DEVICE_ATR, null, 0, atr, 0,
                                                  returned);
                    int serialCode = KV520.KVControl(token, KV520.KV_GET_SERIAL_NUMBER, null, 0,
                                                     serial, 0, null);
                    int textCode = KV520.KVFormatErrorMessage(INVALID_PARAMETER, text);
                    if (atrCode != SUCCESS || serialCode != SUCCESS || textCode != SUCCESS
                        || returned[0] != 16 || !Arrays.equals(atr, token.bAtr)
                        || !Arrays.equals(serial, token.bID) || !expectedText[0].equals(text[0])) {
                        failures.add(String.format(
                            "%s call %d: codes %08X %08X %08X, returned %d", name, i, atrCode,
                            serialCode, textCode, returned[0]));
                        return;
                    }
                }
            });
            threads[t].start();
        }
        for (Thread thread : threads) {
            try {
                thread.join();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
        checks.equal("failures in the threads", "[]", failures.toString());
        for (KVContext t : tokens) {
            checks.code("KVClose token " + t.dwIndex, SUCCESS, KV520.KVClose(t));
        }
    }
}
