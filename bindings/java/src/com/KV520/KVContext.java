// The device context a Java program passes to the natives of KV520: it names one token's slot.
package com.KV520;

/**
 * One token's context. {@link KV520#KVEnum} sets {@code dwIndex}; {@link KV520#KVOpen} fills
 * {@code dwVersion}, {@code dwCustomer}, {@code bAtr} and {@code bID}; {@link KV520#KVClose}
 * sets {@code hLock} to 0. The object holds no device resource: the open device belongs to
 * the process's slot table and is released by {@code KVClose} only.
 */
public class KVContext {
    /** Slot index of the token; only its low byte counts and it must be below 128. */
    public int dwIndex;
    /** Card-OS version, major version shifted left 8 OR minor version. */
    public int dwVersion;
    /** Customer number of the token; 0 when it cannot be read. */
    public int dwCustomer;
    /** 0 lets {@code KVOpen} open the device; {@code KVClose} sets it back to 0. */
    public int hLock;
    /** The token's 16-byte answer-to-reset, replaced by a new array on every open. */
    public byte[] bAtr = new byte[16];
    /** The token's 8-byte hardware serial number, replaced by a new array on every open. */
    public byte[] bID = new byte[8];
}
