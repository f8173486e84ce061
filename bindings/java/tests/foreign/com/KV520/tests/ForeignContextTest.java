// libjbridge.so meeting context objects of other classes (through the test-only KV520 whose
// natives take any object): the fields are looked up on the object's own class, and a class
// without them, or with other types, is refused with KV_E_INVALID_PARAMETER, never a crash.
package com.KV520.tests;

import com.KV520.KV520;
import java.util.function.ToIntFunction;

public final class ForeignContextTest {
    static final int SUCCESS = 0x00000000;
    static final int INVALID_PARAMETER = 0xF0000002;
    static final int INVALID_CONTEXT = 0xF0000019;

    // Context classes of a caller's own. Slot 5 is never open in this process; an index whose
    // low byte is 0x80 names no slot at all.
    static class Bare {}

    static class WrongTypes {
        long dwIndex = 5;
        long hLock;
    }

    static class StaticIndex {
        static int dwIndex = 5;
    }

    static class IndexOnly {
        private int dwIndex = 5;  // the natives read fields whatever their access

        int index() {
            return dwIndex;
        }
    }

    static class InheritsIndex extends IndexOnly {}

    static class OpenableWithoutSerial {
        int dwIndex = 0x80;
        int hLock;
        int dwVersion;
        int dwCustomer;
        byte[] bAtr;
    }

    static class SerialAsInts extends OpenableWithoutSerial {
        int[] bID;
    }

    static class Openable extends OpenableWithoutSerial {
        byte[] bID;
    }

    /** Every native that takes a context, called with valid other arguments. */
    record Native(String name, ToIntFunction<Object> call) {}

    static final Native[] NATIVES = {
        new Native("KVClose", KV520::KVClose),
        new Native("KVControl",
                   c -> KV520.KVControl(c, 0x14, null, 0, new byte[16], 16, new int[1])),
        new Native("KVCreateDir", c -> KV520.KVCreateDir(c, "3F01", 100, 1)),
        new Native("KVChangeDir", c -> KV520.KVChangeDir(c, "\\")),
        new Native("KVEraseDir", c -> KV520.KVEraseDir(c, null)),
        new Native("KVVerifyPin", c -> KV520.KVVerifyPin(c, new byte[8], 0)),
        new Native("KVChangePin", c -> KV520.KVChangePin(c, new byte[8], 8, new byte[8], 8, 0, 3)),
        new Native("KVWriteFile", c -> KV520.KVWriteFile(c, "0001", 0, new byte[4], 4)),
        new Native("KVExecute",
                   c -> KV520.KVExecute(c, "0001", new byte[4], 4, new byte[8], 8, new int[1])),
        new Native("KVCreateFile", c -> KV520.KVCreateFile(c, "0001", 10, 1)),
        new Native("KVGenRsaKey",
                   c -> KV520.KVGenRsaKey(c, 512, 65537, "0002", "0003", new byte[76],
                                          new int[1], new byte[180], new int[1])),
    };

    public static void main(String[] args) {
        Checks checks = new Checks();

        // Classes without a usable dwIndex: every native refuses them.
        Object[] unusable = {new Object(), new Bare(), new WrongTypes(), new StaticIndex()};
        for (Object context : unusable) {
            String cls = context.getClass().getSimpleName();
            for (Native n : NATIVES) {
                checks.code(n.name() + " with " + cls, INVALID_PARAMETER,
                            n.call().applyAsInt(context));
            }
            checks.code("KVOpen with " + cls, INVALID_PARAMETER, KV520.KVOpen(context));
        }

        // A class with dwIndex reaches the library (which rejects the unopened slot), also
        // when the field is inherited; KVClose and KVOpen need more fields than that.
        for (Object context : new Object[] {new IndexOnly(), new InheritsIndex()}) {
            String cls = context.getClass().getSimpleName();
            for (Native n : NATIVES) {
                int expected = n.name().equals("KVClose") ? INVALID_PARAMETER : INVALID_CONTEXT;
                checks.code(n.name() + " with " + cls, expected, n.call().applyAsInt(context));
            }
            checks.code("KVOpen with " + cls, INVALID_PARAMETER, KV520.KVOpen(context));
        }

        // KVOpen looks up every field it writes before it calls the library: a class lacking
        // bID, or holding it as int[], is refused instead of reaching the bad index.
        checks.code("KVOpen without bID", INVALID_PARAMETER,
                    KV520.KVOpen(new OpenableWithoutSerial()));
        checks.code("KVOpen with int[] bID", INVALID_PARAMETER, KV520.KVOpen(new SerialAsInts()));
        checks.code("KVOpen with all fields", INVALID_CONTEXT, KV520.KVOpen(new Openable()));

        // KVEnum (two tokens present) looks dwIndex up on each element's own class and
        // writes nothing unless every element below the count has it.
        int[] count = {0};
        Object[][] refused = {
            {new IndexOnly(), new Object()},
            {new Bare(), new IndexOnly()},
            {new IndexOnly(), new WrongTypes()},
            {new StaticIndex(), new IndexOnly()},
        };
        for (Object[] contexts : refused) {
            String what = "KVEnum with " + contexts[0].getClass().getSimpleName() + ", "
                          + contexts[1].getClass().getSimpleName();
            checks.code(what, INVALID_PARAMETER, KV520.KVEnum(contexts, count));
            checks.equal(what + " count", 2, count[0]);
            for (Object c : contexts) {
                if (c instanceof IndexOnly indexed) {
                    checks.equal(what + " IndexOnly untouched", 5, indexed.index());
                }
            }
        }
        IndexOnly first = new InheritsIndex();
        IndexOnly second = new IndexOnly();
        checks.code("KVEnum with InheritsIndex, IndexOnly", SUCCESS,
                    KV520.KVEnum(new Object[] {first, second}, count));
        checks.that("both indexes set", first.index() == 0 && second.index() == 1);

        // A msg array that cannot hold a String.
        Object[] numbers = new Integer[1];
        checks.code("KVFormatErrorMessage into Integer[]", INVALID_PARAMETER,
                    KV520.KVFormatErrorMessage(0, numbers));
        checks.equal("Integer[] untouched", null, numbers[0]);
        Object[] objects = new Object[1];
        checks.code("KVFormatErrorMessage into Object[]", SUCCESS,
                    KV520.KVFormatErrorMessage(0, objects));
        checks.equal("Object[] holds the text", "操作成功", objects[0]);

        System.exit(checks.finish("foreign-context"));
    }
}
