// Jbridge in a real JVM (run with -Xcheck:jni) without a token: libjbridge.so called through
// kv520.jar with texts, refused arguments and contexts whose slot is not open.
//   java -Xcheck:jni -Djava.library.path=<dir> -cp kv520.jar:kv520_tests.jar \
//        com.KV520.tests.JbridgeTest <group>
// Each group is one CTest test; the groups with tokens are in JbridgeDeviceTest.
package com.KV520.tests;

import com.KV520.KV520;
import com.KV520.KVContext;
import java.nio.charset.Charset;
import java.util.Arrays;
import java.util.HexFormat;
import java.util.Map;
import java.util.function.Consumer;

public final class JbridgeTest {
    // The codes are spelled out here rather than taken from KV520, so that a wrong constant
    // in the class cannot hide a wrong result.
    static final int SUCCESS = 0x00000000;
    static final int INVALID_PARAMETER = 0xF0000002;
    static final int INVALID_CONTEXT = 0xF0000019;

    static final Map<String, Consumer<Checks>> GROUPS = Map.of(
            "format-error-message", JbridgeTest::formatErrorMessage,
            "refusals", JbridgeTest::refusals,
            "unopened-context", JbridgeTest::unopenedContext);

    public static void main(String[] args) {
        Consumer<Checks> group = args.length == 1 ? GROUPS.get(args[0]) : null;
        if (group == null) {
            System.out.println("usage: JbridgeTest <" + String.join("|", GROUPS.keySet()) + ">");
            System.exit(2);
        }
        Checks checks = new Checks();
        group.accept(checks);
        System.exit(checks.finish(args[0]));
    }

    /** A native call whose result code is checked. */
    interface Call {
        int run();
    }

    record Case(String name, Call call) {}

    // ---- KVFormatErrorMessage: the library's GBK text as a Java string of exactly its characters.

    record Text(int code, String text, String gbkHex) {}

    static final Text[] TEXTS = {
        new Text(0x00000000, "操作成功", "B2D9D7F7B3C9B9A6"),
        new Text(0x00006E00, "未知错误", "CEB4D6AAB4EDCEF3"),
        new Text(0xF0000001, "设备未连接，或者被移除",
                 "C9E8B1B8CEB4C1ACBDD3A3ACBBF2D5DFB1BBD2C6B3FD"),
        new Text(0xF0000019, "KVContext 参数错误", "4B56436F6E7465787420B2CECAFDB4EDCEF3"),
        new Text(0xF000001A, "另一个程序正在使用此文件，进程无法访问",
                 "C1EDD2BBB8F6B3CCD0F2D5FDD4DACAB9D3C3B4CBCEC4BCFEA3ACBDF8B3CCCEDEB7A8B7C3CECA"),
        new Text(0xF0000C05, "密码错误,剩余次数5", "C3DCC2EBB4EDCEF32CCAA3D3E0B4CECAFD35"),
        new Text(0xF0000CFF, "密码错误,剩余次数255", "C3DCC2EBB4EDCEF32CCAA3D3E0B4CECAFD323535"),
        new Text(0xF000000C, "密码不正确", "C3DCC2EBB2BBD5FDC8B7"),
        new Text(0xF000001B, "未知的错误", "CEB4D6AAB5C4B4EDCEF3"),
        new Text(0xF000001C, "未知错误", "CEB4D6AAB4EDCEF3"),
        new Text(0x00006A90, "未知错误", "CEB4D6AAB4EDCEF3"),
        new Text(0xFFFFFFFF, "未知错误", "CEB4D6AAB4EDCEF3"),
    };

    static void formatErrorMessage(Checks checks) {
        Charset gbk = Charset.forName("GBK");
        for (Text t : TEXTS) {
            String what = String.format("KVFormatErrorMessage(0x%08X)", t.code());
            String[] msg = {"old", "untouched"};
            checks.code(what, SUCCESS, KV520.KVFormatErrorMessage(t.code(), msg));
            checks.equal(what + " text", t.text(), msg[0]);
            checks.bytes(what + " GBK bytes", HexFormat.of().parseHex(t.gbkHex()),
                         msg[0] == null ? null : msg[0].getBytes(gbk));
            checks.equal(what + " second element", "untouched", msg[1]);
        }
        String[] msg = new String[1];
        KV520.KVFormatErrorMessage(0, msg);
        checks.equal("text of 0 has four characters", 4, msg[0] == null ? -1 : msg[0].length());
    }

    // ---- Refusals: nulls and lengths beyond an array never reach the library.

    static void refusals(Checks checks) {
        final KVContext ctx = new KVContext();
        ctx.dwIndex = 5;  // an unopened slot: the library itself would answer INVALID_CONTEXT
        final byte[] in = new byte[4];
        final byte[] out = filled(16, 0x5A);
        final int[] returned = {-1};
        final int[] pubLen = {77};
        final int[] priLen = {88};
        final byte[] pin = new byte[8];

        Case[] cases = {
            // A null context.
            new Case("KVOpen(null)", () -> KV520.KVOpen(null)),
            new Case("KVClose(null)", () -> KV520.KVClose(null)),
            new Case("KVControl(null)",
                     () -> KV520.KVControl(null, KV520.KV_GET_DEVICE_ATR, null, 0, out, 16, null)),
            new Case("KVCreateDir(null)", () -> KV520.KVCreateDir(null, "3F01", 100, 1)),
            new Case("KVChangeDir(null)", () -> KV520.KVChangeDir(null, "\\")),
            new Case("KVEraseDir(null)", () -> KV520.KVEraseDir(null, null)),
            new Case("KVVerifyPin(null)", () -> KV520.KVVerifyPin(null, pin, 0)),
            new Case("KVChangePin(null)", () -> KV520.KVChangePin(null, pin, 8, pin, 8, 0, 3)),
            new Case("KVWriteFile(null)", () -> KV520.KVWriteFile(null, "0001", 0, in, 4)),
            new Case("KVExecute(null)", () -> KV520.KVExecute(null, "0001", in, 4, out, 16, null)),
            new Case("KVCreateFile(null)", () -> KV520.KVCreateFile(null, "0001", 10, 1)),
            new Case("KVGenRsaKey(null)",
                     () -> KV520.KVGenRsaKey(null, 512, 65537, "0002", "0003",
                                             new byte[76], pubLen, new byte[180], priLen)),
            // Required arrays and texts that are null or have no element.
            new Case("KVEnum count null", () -> KV520.KVEnum(new KVContext[2], null)),
            new Case("KVEnum count empty", () -> KV520.KVEnum(new KVContext[2], new int[0])),
            new Case("KVEnum both null", () -> KV520.KVEnum(null, null)),
            new Case("KVFormatErrorMessage msg null", () -> KV520.KVFormatErrorMessage(0, null)),
            new Case("KVFormatErrorMessage msg empty",
                     () -> KV520.KVFormatErrorMessage(0, new String[0])),
            new Case("KVGenRsaKey pubLen null",
                     () -> KV520.KVGenRsaKey(ctx, 512, 65537, "0002", "0003",
                                             new byte[76], null, new byte[180], priLen)),
            new Case("KVGenRsaKey priLen null",
                     () -> KV520.KVGenRsaKey(ctx, 512, 65537, "0002", "0003",
                                             new byte[76], pubLen, new byte[180], null)),
            new Case("KVGenRsaKey priLen empty",
                     () -> KV520.KVGenRsaKey(ctx, 512, 65537, "0002", "0003",
                                             new byte[76], pubLen, new byte[180], new int[0])),
            new Case("KVGenRsaKey public ID null",
                     () -> KV520.KVGenRsaKey(ctx, 512, 65537, null, "0003",
                                             new byte[76], pubLen, new byte[180], priLen)),
            new Case("KVGenRsaKey private ID null",
                     () -> KV520.KVGenRsaKey(ctx, 512, 65537, "0002", null,
                                             new byte[76], pubLen, new byte[180], priLen)),
            new Case("KVControl returned empty",
                     () -> KV520.KVControl(ctx, KV520.KV_GET_DEVICE_ATR, null, 0, out, 16,
                                           new int[0])),
            new Case("KVExecute returned empty",
                     () -> KV520.KVExecute(ctx, "0001", in, 4, out, 16, new int[0])),
            new Case("KVExecute file ID null",
                     () -> KV520.KVExecute(ctx, null, in, 4, out, 16, returned)),
            new Case("KVWriteFile file ID null", () -> KV520.KVWriteFile(ctx, null, 0, in, 4)),
            new Case("KVCreateFile file ID null", () -> KV520.KVCreateFile(ctx, null, 10, 1)),
            new Case("KVChangeDir path null", () -> KV520.KVChangeDir(ctx, null)),
            new Case("KVCreateDir sub-directory ID null",
                     () -> KV520.KVCreateDir(ctx, null, 100, KV520.KV_SUB_DIR)),
            // A given length beyond its array, negative, or given for a null array.
            new Case("KVControl inLen 5 for 4 bytes",
                     () -> KV520.KVControl(ctx, KV520.KV_LED_WINK, in, 5, out, 16, returned)),
            new Case("KVControl inLen -1",
                     () -> KV520.KVControl(ctx, KV520.KV_LED_WINK, in, -1, out, 16, returned)),
            new Case("KVControl inLen 1 for null",
                     () -> KV520.KVControl(ctx, KV520.KV_LED_WINK, null, 1, out, 16, returned)),
            new Case("KVExecute inLen 5 for 4 bytes",
                     () -> KV520.KVExecute(ctx, "0001", in, 5, out, 16, returned)),
            new Case("KVExecute inLen MIN_VALUE",
                     () -> KV520.KVExecute(ctx, "0001", in, Integer.MIN_VALUE, out, 16, returned)),
            new Case("KVExecute inLen 1 for null",
                     () -> KV520.KVExecute(ctx, "0001", null, 1, out, 16, returned)),
            new Case("KVWriteFile len 5 for 4 bytes",
                     () -> KV520.KVWriteFile(ctx, "0001", 0, in, 5)),
            new Case("KVWriteFile len -1", () -> KV520.KVWriteFile(ctx, "0001", 0, in, -1)),
            new Case("KVWriteFile len 1 for null",
                     () -> KV520.KVWriteFile(ctx, "0001", 0, null, 1)),
        };
        for (Case c : cases) {
            checks.code(c.name(), INVALID_PARAMETER, c.call().run());
        }
        // Nothing the refused calls were given was written.
        checks.bytes("out untouched", filled(16, 0x5A), out);
        checks.equal("returned untouched", -1, returned[0]);
        checks.equal("pubLen untouched", 77, pubLen[0]);
        checks.equal("priLen untouched", 88, priLen[0]);
        checks.equal("context untouched", 5, ctx.dwIndex);
    }

    // ---- A context whose slot is not open is rejected by the library; nothing is written back.

    static void unopenedContext(Checks checks) {
        KVContext ctx = new KVContext();
        ctx.dwIndex = 5;
        ctx.hLock = 9;
        byte[] in = {1, 2, 3, 4};
        byte[] out = filled(16, 0x5A);
        int[] returned = {-1};
        byte[] pin = new byte[8];
        byte[] devPin = new byte[24];
        byte[] pubKey = new byte[140];
        int[] pubLen = {0};
        int[] priLen = {12345};

        Case[] cases = {
            new Case("KVClose", () -> KV520.KVClose(ctx)),
            new Case("KVControl",
                     () -> KV520.KVControl(ctx, KV520.KV_GET_DEVICE_ATR, null, 0, out, 16,
                                           returned)),
            new Case("KVCreateDir", () -> KV520.KVCreateDir(ctx, "3F01", 1000, KV520.KV_SUB_DIR)),
            new Case("KVCreateDir root", () -> KV520.KVCreateDir(ctx, null, 0, KV520.KV_ROOT_DIR)),
            new Case("KVChangeDir", () -> KV520.KVChangeDir(ctx, "\\3F01\\3F02\\3F03")),
            new Case("KVEraseDir", () -> KV520.KVEraseDir(ctx, null)),
            new Case("KVVerifyPin", () -> KV520.KVVerifyPin(ctx, pin, KV520.KV_USER_PIN)),
            new Case("KVChangePin",
                     () -> KV520.KVChangePin(ctx, devPin, 24, devPin, 24, KV520.KV_DEV_PIN, 5)),
            new Case("KVWriteFile", () -> KV520.KVWriteFile(ctx, "0001", 0, in, 4)),
            new Case("KVExecute", () -> KV520.KVExecute(ctx, "0001", in, 4, out, 1000, returned)),
            new Case("KVCreateFile",
                     () -> KV520.KVCreateFile(ctx, "0001", 64, KV520.FILE_TYPE_DATA)),
            new Case("KVGenRsaKey",
                     () -> KV520.KVGenRsaKey(ctx, 1024, 65537, "0002", "0003",
                                             pubKey, pubLen, null, priLen)),
        };
        for (Case c : cases) {
            checks.code(c.name(), INVALID_CONTEXT, c.call().run());
        }
        checks.equal("hLock kept after a failed close", 9, ctx.hLock);
        checks.bytes("out untouched", filled(16, 0x5A), out);
        checks.equal("returned untouched", -1, returned[0]);
        // The capacities are set from the key arrays before the call, 0 for a null array.
        checks.equal("pubLen is the public array's length", 140, pubLen[0]);
        checks.equal("priLen is 0 for a null private array", 0, priLen[0]);

        // KVOpen checks only the index: a low byte of 0x80 or more names no slot.
        for (int index : new int[] {0x80, 0xFF, 0xFFFFFF80, 0x12345680}) {
            KVContext open = new KVContext();
            open.dwIndex = index;
            open.dwVersion = 11;
            open.dwCustomer = 22;
            byte[] atr = open.bAtr;
            byte[] id = open.bID;
            String what = String.format("KVOpen index 0x%08X", index);
            checks.code(what, INVALID_CONTEXT, KV520.KVOpen(open));
            checks.that(what + " leaves the context as it was",
                        open.dwIndex == index && open.dwVersion == 11 && open.dwCustomer == 22
                            && open.hLock == 0 && open.bAtr == atr && open.bID == id);
        }
    }

    static byte[] filled(int length, int value) {
        byte[] bytes = new byte[length];
        Arrays.fill(bytes, (byte) value);
        return bytes;
    }
}
