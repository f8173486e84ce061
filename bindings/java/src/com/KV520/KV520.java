// The KV520 device library for Java: its 14 functions as native methods of libjbridge.so.
package com.KV520;

/**
 * The device functions of the KV520 library. Each native calls the library function of the
 * same name and returns its 32-bit result code: 0 on success, otherwise one of the
 * {@code KV_E_} codes below or a raw card status word (SW1 shifted left 8 OR SW2).
 * {@link #KVFormatErrorMessage} gives a code's text.
 *
 * <p>Arrays are passed to the library as their elements and copied back afterwards, so
 * whatever the library writes reaches them. A length argument must not exceed its array,
 * and a context, a required array or a required file ID must not be null: such calls
 * return {@link #KV_E_INVALID_PARAMETER} without reaching the device.
 *
 * <p>The library's slot table is not locked: {@link #KVEnum}, {@link #KVOpen} and
 * {@link #KVClose} must not run concurrently with any other call on the same slots; the
 * other natives may be called from several threads.
 */
public class KV520 {
    static {
        System.loadLibrary("jbridge");
    }

    // Result codes.
    public static final int KV_S_SUCCESS = 0x00000000;
    public static final int KV_E_KEY_REMOVED = 0xF0000001;
    public static final int KV_E_INVALID_PARAMETER = 0xF0000002;
    public static final int KV_E_COMM_ERROR = 0xF0000003;
    public static final int KV_E_INSUFFICIENT_BUFFER = 0xF0000004;
    public static final int KV_E_NO_LIST = 0xF0000005;
    public static final int KV_E_DEVPIN_NOT_CHECK = 0xF0000006;
    public static final int KV_E_USERPIN_NOT_CHECK = 0xF0000007;
    public static final int KV_E_RSA_FILE_FORMAT_ERROR = 0xF0000008;
    public static final int KV_E_DIR_NOT_FOUND = 0xF0000009;
    public static final int KV_E_ACCESS_DENIED = 0xF000000A;
    public static final int KV_E_ALREADY_INITIALIZED = 0xF000000B;
    public static final int KV_E_DF_SIZE = 0xF000000D;
    public static final int KV_E_FILE_EXISTED = 0xF000000E;
    public static final int KV_E_UNSUPPORTED = 0xF000000F;
    public static final int KV_E_FILE_NOT_FOUND = 0xF0000010;
    public static final int KV_E_ALREADY_OPENED = 0xF0000011;
    public static final int KV_E_DIRECTORY_EXIST = 0xF0000012;
    public static final int KV_E_CODE_RANGE = 0xF0000013;
    public static final int KV_E_INVALID_POINTER = 0xF0000014;
    public static final int KV_E_GENERAL_FILESYSTEM = 0xF0000015;
    public static final int KV_E_OFFSET_BEYOND = 0xF0000016;
    public static final int KV_E_FILE_TYPE_MISMATCH = 0xF0000017;
    public static final int KV_E_PIN_BLOCKED = 0xF0000018;
    public static final int KV_E_INVALID_CONTEXT = 0xF0000019;
    public static final int KV_E_SHARING_VIOLATION = 0xF000001A;
    /** Plus the number of tries left in the low byte. */
    public static final int KV_E_INCORRECT_PIN = 0xF0000C00;
    public static final int KV_E_ERROR_UNKNOWN = 0xFFFFFFFF;

    // Directory types of KVCreateDir.
    public static final int KV_ROOT_DIR = 0;
    public static final int KV_SUB_DIR = 1;

    // File types of KVCreateFile.
    public static final int FILE_TYPE_EXE = 0;
    public static final int FILE_TYPE_DATA = 1;
    public static final int FILE_TYPE_RSA_PUBLIC = 2;
    public static final int FILE_TYPE_RSA_PRIVATE = 3;
    public static final int FILE_TYPE_INTERNAL_EXE = 4;

    // PIN types: the user PIN is 8 bytes, the developer PIN 24.
    public static final int KV_USER_PIN = 0;
    public static final int KV_DEV_PIN = 1;

    // Operation codes of KVControl.
    public static final int KV_LED_UP = 0x01;
    public static final int KV_LED_DOWN = 0x02;
    public static final int KV_LED_WINK = 0x03;
    public static final int KV_GET_DEVICE_TYPE = 0x11;
    public static final int KV_GET_SERIAL_NUMBER = 0x12;
    public static final int KV_GET_DEVICE_USABLE_SPACE = 0x13;
    public static final int KV_GET_DEVICE_ATR = 0x14;
    public static final int KV_GET_CUSTOMER_NAME = 0x15;
    public static final int KV_GET_MANUFACTURE_DATE = 0x16;
    public static final int KV_GET_DF_AVAILABLE_SPACE = 0x17;
    public static final int KV_GET_EF_INFO = 0x18;
    public static final int KV_GET_COS_VERSION = 0x19;
    public static final int KV_GET_CURRENT_TIME = 0x20;
    public static final int KV_SET_DEVICE_ATR = 0x21;
    public static final int KV_SET_DEVICE_TYPE = 0x22;
    public static final int KV_SET_CUSTOMER_NAME = 0x24;
    public static final int KV_RESET_DEVICE = 0x31;
    public static final int KV_GET_CLOCK_STATUS = 0x32;

    // Device types (KV_GET_DEVICE_TYPE).
    public static final int KV_TOKEN_TYPE_PKI = 1;
    public static final int KV_TOKEN_TYPE_DONGLE = 2;
    public static final int KV_TOKEN_TYPE_EMPTY = 4;

    /**
     * Finds the tokens. {@code count} (at least one element) receives the number of tokens in
     * every case. When tokens were found and {@code contexts} has room for all of them, their
     * {@code dwIndex} fields are set to 0, 1, ... and 0 is returned; otherwise the result is
     * the library's ({@code KV_E_INSUFFICIENT_BUFFER} when the array is null or too short).
     */
    public static native int KVEnum(KVContext[] contexts, int[] count);

    /** Opens the token of {@code dwIndex} and fills the context's other fields. */
    public static native int KVOpen(KVContext context);

    /** Closes the token of {@code dwIndex} and sets {@code hLock} to 0. */
    public static native int KVClose(KVContext context);

    /**
     * Runs one control operation. {@code inLen} bytes of {@code in} are passed; the output
     * capacity is {@code out.length} ({@code outLen} is not used); {@code returned[0]}, when
     * given, receives the output length.
     */
    public static native int KVControl(KVContext context, int code, byte[] in, int inLen,
                                       byte[] out, int outLen, int[] returned);

    /** Creates a directory: {@code fileId} is four hex digits (null or "\\" for the root). */
    public static native int KVCreateDir(KVContext context, String fileId, int size, int type);

    /** Selects a directory: "\\", "..", an absolute path "\\XXXX\\YYYY..." or a relative one. */
    public static native int KVChangeDir(KVContext context, String path);

    /** Erases the current directory; {@code subDir} must be null or empty. */
    public static native int KVEraseDir(KVContext context, String subDir);

    /** Presents a PIN of {@code pin.length} bytes to the current directory. */
    public static native int KVVerifyPin(KVContext context, byte[] pin, int type);

    /**
     * Changes a PIN. The PIN lengths are the arrays' lengths; {@code oldLen} and
     * {@code newLen} are not used.
     */
    public static native int KVChangePin(KVContext context, byte[] oldPin, int oldLen,
                                         byte[] newPin, int newLen, int type, int tries);

    /** Writes the first {@code len} bytes of {@code data} at {@code offset} of a file. */
    public static native int KVWriteFile(KVContext context, String fileId, int offset,
                                         byte[] data, int len);

    /**
     * Runs an executable file with the first {@code inLen} bytes of {@code in}. The output
     * capacity is {@code out.length} ({@code outLen} is not used); {@code returned[0]}, when
     * given, receives the output length.
     */
    public static native int KVExecute(KVContext context, String fileId, byte[] in, int inLen,
                                       byte[] out, int outLen, int[] returned);

    /** Creates a file of {@code size} bytes and the given type. */
    public static native int KVCreateFile(KVContext context, String fileId, int size, int type);

    /**
     * Generates an RSA key pair into two files and returns both key files. {@code pubLen[0]}
     * and {@code priLen[0]} are set to the arrays' lengths (0 for null) before the call and
     * receive the needed or exact key-file sizes.
     */
    public static native int KVGenRsaKey(KVContext context, int bits, int exp, String pubFileId,
                                         String priFileId, byte[] pubKey, int[] pubLen,
                                         byte[] priKey, int[] priLen);

    /** Stores the text of {@code code} in {@code msg[0]}. */
    public static native int KVFormatErrorMessage(int code, String[] msg);
}
