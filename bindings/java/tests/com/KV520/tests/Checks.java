// The checks of the Jbridge test programs: each failed check prints what differed, and the
// program's exit status tells whether any failed.
package com.KV520.tests;

import java.util.Arrays;

final class Checks {
    private int passed;
    private int failed;

    /** A result code, shown in hex. */
    void code(String what, int expected, int actual) {
        report(what, expected == actual,
               String.format("expected 0x%08X, got 0x%08X", expected, actual));
    }

    void equal(String what, Object expected, Object actual) {
        report(what, expected == null ? actual == null : expected.equals(actual),
               "expected <" + expected + ">, got <" + actual + ">");
    }

    void bytes(String what, byte[] expected, byte[] actual) {
        report(what, Arrays.equals(expected, actual),
               "expected " + Arrays.toString(expected) + ", got " + Arrays.toString(actual));
    }

    void that(String what, boolean condition) {
        report(what, condition, "does not hold");
    }

    /** Prints the summary; returns the program's exit status. */
    int finish(String group) {
        System.out.println(group + ": " + passed + " checks passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }

    private void report(String what, boolean ok, String detail) {
        if (ok) {
            passed++;
        } else {
            failed++;
            System.out.println("FAILED " + what + ": " + detail);
        }
    }
}
