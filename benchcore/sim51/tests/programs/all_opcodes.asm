; Runs every one of the 256 opcodes at least once.
;
; Up to kv_check the program stays within what the MCS-51 processor and this simulator
; agree on (P2 = 0 for MOVX @Ri, indirect addresses below 0x80, register bank 0, SP never
; read), so the reference simulator must reach the same state there. A and PSW (without
; its parity bit, which only the processor computes) are logged after each group into
; DATA 0x30-0x5F. After kv_check come the card-OS hand-overs (LCALL
; to 0xFF00 and above, ADD A,#data in parameter mode) and the reserved opcode 0xA5 at
; kv_done, where the program stays.

	.area	CSEG (ABS,CODE)

LOG0	= 0x30			; log area: A and PSW pairs

	.macro	SAVEPSW addr
	mov	addr,0xD0
	anl	addr,#0xFE
	.endm

	.macro	LOG n
	mov	LOG0+2*n,a
	SAVEPSW	LOG0+2*n+1
	.endm

	.org	0x0000
	ljmp	main

; AJMP to every page of the first 2 KB block, one after the other.
	.org	0x0010
ajmp_chain:
	ajmp	aj1			; page 1
aj_back:
	ljmp	after_ajmp

; ACALL into every page of the first 2 KB block.
	.org	0x0030
acall_chain:
	acall	f0
	acall	f1
	acall	f2
	acall	f3
	acall	f4
	acall	f5
	acall	f6
	acall	f7
	ljmp	after_acall

	.org	0x0050
f0:	inc	r7
	ret
	.org	0x0110
aj1:	ajmp	aj2
	.org	0x0150
f1:	inc	r7
	reti
	.org	0x0210
aj2:	ajmp	aj3
	.org	0x0250
f2:	inc	r7
	ret
	.org	0x0310
aj3:	ajmp	aj4
	.org	0x0350
f3:	inc	r7
	ret
	.org	0x0410
aj4:	ajmp	aj5
	.org	0x0450
f4:	inc	r7
	ret
	.org	0x0510
aj5:	ajmp	aj6
	.org	0x0550
f5:	inc	r7
	ret
	.org	0x0610
aj6:	ajmp	aj7
	.org	0x0650
f6:	inc	r7
	ret
	.org	0x0710
aj7:	ajmp	aj_back			; back to page 0
	.org	0x0750
f7:	inc	r7
	ret

	.org	0x0800
main:
	mov	0xA0,#0x00		; P2 = 0: MOVX @Ri reaches XDATA 0x00xx everywhere
	mov	0x81,#0x5F		; stack above the compared area in the reference
	nop
	mov	r7,#0x00
	ljmp	ajmp_chain
after_ajmp:
	ljmp	acall_chain
after_acall:
	mov	a,r7
	LOG	0

; Moves of immediates and between registers, direct and indirect bytes.
	mov	a,#0x35
	mov	0x20,#0xA5
	mov	r0,#0x21
	mov	r1,#0x22
	mov	r2,#0x13
	mov	r3,#0x24
	mov	r4,#0x35
	mov	r5,#0x46
	mov	r6,#0x57
	mov	r7,#0x68
	mov	@r0,#0x11
	mov	@r1,#0x2B
	mov	0x23,0x20
	mov	0x24,@r0
	mov	0x25,@r1
	mov	0x26,r0
	mov	0x27,r1
	mov	0x28,r2
	mov	0x29,r3
	mov	0x2A,r4
	mov	0x2B,r5
	mov	0x2C,r6
	mov	0x2D,r7
	mov	@r0,0x23
	mov	@r1,0x28
	mov	r0,0x29
	mov	r1,0x2A
	mov	r2,0x2B
	mov	r3,0x2C
	mov	r4,0x2D
	mov	r5,0x24
	mov	r6,0x25
	mov	r7,0x26
	mov	0x50,#0x00
	mov	a,0x25
	add	a,0x50
	mov	0x50,a
	mov	r0,#0x21
	mov	r1,#0x22
	mov	a,@r0
	add	a,0x50
	mov	0x50,a
	mov	a,@r1
	add	a,0x50
	mov	0x50,a
	mov	a,r0
	mov	a,r1
	mov	a,r2
	mov	a,r3
	mov	a,r4
	mov	a,r5
	mov	a,r6
	mov	a,r7
	add	a,0x50
	mov	0x50,a
	mov	r0,#0x2E
	mov	r1,#0x2F
	mov	@r0,a
	inc	a
	mov	@r1,a
	mov	r0,a
	mov	r1,a
	mov	r2,a
	mov	r3,a
	mov	r4,a
	mov	r5,a
	mov	r6,a
	mov	r7,a
	LOG	1

; Code and external data.
	mov	dptr,#table
	mov	a,#3
	movc	a,@a+dptr
	mov	r2,a
	mov	a,#2
	movc	a,@a+pc
	sjmp	after_pc_table
	.db	0x11, 0x22, 0x33, 0x44
after_pc_table:
	mov	r3,a
	mov	dptr,#0x0100
	mov	a,#0x77
	movx	@dptr,a
	clr	a
	movx	a,@dptr
	mov	r0,#0x40
	inc	a
	movx	@r0,a
	clr	a
	movx	a,@r0
	mov	r1,#0x41
	inc	a
	movx	@r1,a
	clr	a
	movx	a,@r1
	mov	0x20,#0x01
	mov	c,0x00			; bit 0 of DATA 0x20
	mov	0x01,c			; bit 1 of DATA 0x20
	LOG	2

; Addition, with and without carry, and subtraction with borrow.
	mov	r0,#0x21
	mov	r1,#0x22
	mov	0x21,#0x80
	mov	0x22,#0x7F
	mov	r2,#0x01
	mov	r3,#0xFF
	mov	r4,#0x08
	mov	r5,#0x99
	mov	r6,#0x70
	mov	r7,#0x0F
	mov	a,#0x70
	add	a,#0x70
	add	a,0x21
	add	a,@r0
	add	a,@r1
	add	a,r0
	add	a,r1
	add	a,r2
	add	a,r3
	add	a,r4
	add	a,r5
	add	a,r6
	add	a,r7
	LOG	3
	addc	a,#0x99
	addc	a,0x22
	addc	a,@r0
	addc	a,@r1
	addc	a,r0
	addc	a,r1
	addc	a,r2
	addc	a,r3
	addc	a,r4
	addc	a,r5
	addc	a,r6
	addc	a,r7
	LOG	4
	subb	a,#0x90
	subb	a,0x22
	subb	a,@r0
	subb	a,@r1
	subb	a,r0
	subb	a,r1
	subb	a,r2
	subb	a,r3
	subb	a,r4
	subb	a,r5
	subb	a,r6
	subb	a,r7
	LOG	5

; Increments and decrements.
	inc	a
	inc	0x21
	inc	@r0
	inc	@r1
	inc	r0
	inc	r1
	inc	r2
	inc	r3
	inc	r4
	inc	r5
	inc	r6
	inc	r7
	dec	a
	dec	0x22
	dec	@r0
	dec	@r1
	dec	r0
	dec	r1
	dec	r2
	dec	r3
	dec	r4
	dec	r5
	dec	r6
	dec	r7
	mov	dptr,#0x12FF
	inc	dptr
	LOG	6

; Multiply, divide (also by zero) and decimal adjust.
	mov	a,#0x99
	mov	0xF0,#0x99
	mul	ab
	mov	0x52,0xF0
	LOG	7
	mov	a,#0xFB
	mov	0xF0,#0x12
	setb	c
	div	ab
	mov	0x53,0xF0
	LOG	8
	mov	0xF0,#0x00
	div	ab
	LOG	9
	mov	a,#0x99
	add	a,#0x99
	da	a
	LOG	10

; Byte logic.
	mov	0x21,#0x0F
	mov	0x22,#0x3C
	mov	r0,#0x21
	mov	r1,#0x22
	mov	a,#0x50
	orl	0x21,a
	orl	0x21,#0x80
	orl	a,#0x01
	orl	a,0x22
	orl	a,@r0
	orl	a,@r1
	orl	a,r0
	orl	a,r1
	orl	a,r2
	orl	a,r3
	orl	a,r4
	orl	a,r5
	orl	a,r6
	orl	a,r7
	anl	0x22,a
	anl	0x22,#0xF7
	anl	a,#0xFE
	anl	a,0x22
	anl	a,@r0
	anl	a,@r1
	anl	a,r0
	anl	a,r1
	anl	a,r2
	anl	a,r3
	anl	a,r4
	anl	a,r5
	anl	a,r6
	anl	a,r7
	xrl	0x21,a
	xrl	0x21,#0x5A
	xrl	a,#0xA5
	xrl	a,0x21
	xrl	a,@r0
	xrl	a,@r1
	xrl	a,r0
	xrl	a,r1
	xrl	a,r2
	xrl	a,r3
	xrl	a,r4
	xrl	a,r5
	xrl	a,r6
	xrl	a,r7
	LOG	11
	swap	a
	rr	a
	setb	c
	rrc	a
	rl	a
	rlc	a
	LOG	12
	cpl	a
	mov	0x54,a
	clr	a
	LOG	13

; Bits.
	mov	0x20,#0x00
	setb	0x00
	setb	0xE7			; bit 7 of A through its SFR byte
	cpl	0x01
	cpl	0x00
	clr	0x01
	setb	c
	cpl	c
	SAVEPSW	0x55
	clr	c
	orl	c,0x02
	orl	c,/0x03
	anl	c,0x04
	anl	c,/0x05
	SAVEPSW	0x56
	setb	c
	anl	c,0xE7
	clr	0xE7
	orl	c,0xE7
	LOG	14

; Conditional and unconditional jumps.
	mov	0x20,#0x03
	jbc	0x00,jbc_taken
	sjmp	.
jbc_taken:
	jbc	0x00,.			; not taken: the bit is clear now
	jb	0x01,jb_taken
	sjmp	.
jb_taken:
	jnb	0x02,jnb_taken
	sjmp	.
jnb_taken:
	setb	c
	jc	jc_taken
	sjmp	.
jc_taken:
	clr	c
	jnc	jnc_taken
	sjmp	.
jnc_taken:
	clr	a
	jz	jz_taken
	sjmp	.
jz_taken:
	inc	a
	jnz	jnz_taken
	sjmp	.
jnz_taken:
	mov	dptr,#jump_table
	mov	a,#4
	jmp	@a+dptr
jump_table:
	sjmp	.
	sjmp	.
	sjmp	jump_done
jump_done:
	lcall	long_sub
	LOG	15

; Compare and jump, decrement and jump.
	mov	r0,#0x21
	mov	r1,#0x22
	mov	0x21,#0x10
	mov	0x22,#0x20
	mov	a,#0x10
	cjne	a,#0x10,.		; equal: falls through, C clear
	cjne	a,0x22,cj1		; 0x10 < 0x20: jumps, C set
	sjmp	.
cj1:	cjne	@r0,#0x11,cj2
	sjmp	.
cj2:	cjne	@r1,#0x20,.
	mov	r2,#0x05
	cjne	r0,#0x00,cj3
	sjmp	.
cj3:	cjne	r1,#0x00,cj4
	sjmp	.
cj4:	cjne	r2,#0x06,cj5
	sjmp	.
cj5:	cjne	r3,#0x00,cj6
	sjmp	.
cj6:	cjne	r4,#0x00,cj7
	sjmp	.
cj7:	cjne	r5,#0x00,cj8
	sjmp	.
cj8:	cjne	r6,#0x00,cj9
	sjmp	.
cj9:	cjne	r7,#0x00,cj10
	sjmp	.
cj10:	SAVEPSW	0x57
	mov	0x23,#0x03
	clr	a
dj0:	inc	a
	djnz	0x23,dj0
	mov	r0,#0x02
	mov	r1,#0x02
	mov	r2,#0x02
	mov	r3,#0x02
	mov	r4,#0x02
	mov	r5,#0x02
	mov	r6,#0x02
	mov	r7,#0x02
dj1:	djnz	r0,dj1
dj2:	djnz	r1,dj2
dj3:	djnz	r2,dj3
dj4:	djnz	r3,dj4
dj5:	djnz	r4,dj5
dj6:	djnz	r5,dj6
dj7:	djnz	r6,dj7
dj8:	djnz	r7,dj8
	LOG	16

; Stack and exchanges.
	mov	0x24,#0x5A
	push	0x24
	mov	a,#0xC3
	push	0xE0
	pop	0x25
	pop	0x26
	mov	r0,#0x25
	mov	r1,#0x26
	mov	r2,#0x9E
	mov	0x27,#0x4D
	xch	a,0x27
	xch	a,@r0
	xch	a,@r1
	xch	a,r0
	xch	a,r1
	xch	a,r2
	xch	a,r3
	xch	a,r4
	xch	a,r5
	xch	a,r6
	xch	a,r7
	mov	r0,#0x25
	mov	r1,#0x26
	xchd	a,@r0
	xchd	a,@r1
	LOG	17

	.globl	kv_check
kv_check:
	sjmp	card_os_part

long_sub:
	mov	0x58,#0x3A
	ret

table:	.db	0x10, 0x20, 0x30, 0x40, 0x50

; Card-OS hand-overs: LCALL 0xFF00 starts parameter mode, ADD A,#n fills slot n, a call in
; the reserved range ends it. Then the reserved opcode, where the program stays.
card_os_part:
	mov	a,#0x11
	lcall	0xFF00
	mov	a,#0x22
	add	a,#0x00
	mov	a,#0x33
	add	a,#0x05
	lcall	0xFF22
	add	a,#0x01			; parameter mode is off again: a plain add

	.globl	kv_done
kv_done:
	.db	0xA5
