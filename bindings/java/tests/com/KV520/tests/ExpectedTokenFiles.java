// What a test expects in the token's files once it has ended. jbridge_with_tokens reads the
// files left here and compares them with the token's stored files after the JVM exits.
package com.KV520.tests;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;

final class ExpectedTokenFiles {
    private ExpectedTokenFiles() {}

    /**
     * Records that file {@code path} of token {@code token} (directory IDs from the root down
     * and the file ID, joined by '/', for example "1001/0010") must hold exactly
     * {@code content}.
     */
    static void expect(Checks checks, int token, String path, byte[] content) {
        String folder = System.getenv("JBRIDGE_EXPECTED_FILES");
        checks.that("JBRIDGE_EXPECTED_FILES names a folder", folder != null);
        if (folder == null) {
            return;
        }
        try {
            Path file = Path.of(folder, Integer.toString(token)).resolve(path);
            Files.createDirectories(file.getParent());
            Files.write(file, content);
        } catch (IOException e) {
            checks.that("expected token file " + path + " recorded (" + e + ")", false);
        }
    }
}
