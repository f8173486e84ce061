// TEST ONLY: a com.KV520.KV520 whose natives take any object where the real class takes a
// KVContext, so that tests can hand libjbridge.so context objects of other classes. The JNI
// names are the same; only the Java parameter types are looser.
package com.KV520;

public class KV520 {
    static {
        System.loadLibrary("jbridge");
    }

    public static native int KVEnum(Object[] contexts, int[] count);
    public static native int KVOpen(Object context);
    public static native int KVClose(Object context);
    public static native int KVControl(Object context, int code, byte[] in, int inLen,
                                       byte[] out, int outLen, int[] returned);
    public static native int KVCreateDir(Object context, String fileId, int size, int type);
    public static native int KVChangeDir(Object context, String path);
    public static native int KVEraseDir(Object context, String subDir);
    public static native int KVVerifyPin(Object context, byte[] pin, int type);
    public static native int KVChangePin(Object context, byte[] oldPin, int oldLen,
                                         byte[] newPin, int newLen, int type, int tries);
    public static native int KVWriteFile(Object context, String fileId, int offset,
                                         byte[] data, int len);
    public static native int KVExecute(Object context, String fileId, byte[] in, int inLen,
                                       byte[] out, int outLen, int[] returned);
    public static native int KVCreateFile(Object context, String fileId, int size, int type);
    public static native int KVGenRsaKey(Object context, int bits, int exp, String pubFileId,
                                         String priFileId, byte[] pubKey, int[] pubLen,
                                         byte[] priKey, int[] priLen);
    public static native int KVFormatErrorMessage(int code, Object[] msg);
}
