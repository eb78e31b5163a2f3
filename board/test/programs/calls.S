# Small o32 functions for calling by symbol.
        .set    noreorder
        .text
        .globl  _start, add3, weighted6, string_length, swap_halfwords, spin, jump_self, loop, descend
_start:
# add3(a, b, c) = a + b + c
add3:
        addu    $v0, $a0, $a1
        jr      $ra
        addu    $v0, $v0, $a2

# weighted6(a, b, c, d, e, f) = a + 2b + 3c + 4d + 5e + 6f; e and f come on
# the stack at sp + 16 and sp + 20.
weighted6:
        lw      $t0, 16($sp)
        lw      $t1, 20($sp)
        move    $v0, $a0
        sll     $t2, $a1, 1
        addu    $v0, $v0, $t2
        li      $t3, 3
        mul     $t2, $a2, $t3
        addu    $v0, $v0, $t2
        sll     $t2, $a3, 2
        addu    $v0, $v0, $t2
        li      $t3, 5
        mul     $t2, $t0, $t3
        addu    $v0, $v0, $t2
        li      $t3, 6
        mul     $t2, $t1, $t3
        jr      $ra
        addu    $v0, $v0, $t2

# string_length(s): bytes before the NUL.
string_length:
        move    $v0, $a0
1:      lbu     $t0, 0($v0)
        bnez    $t0, 1b
        addiu   $v0, $v0, 1
        subu    $v0, $v0, $a0
        jr      $ra
        addiu   $v0, $v0, -1

# swap_halfwords(x): the two halfwords exchanged (a MIPS32r2 rotate).
swap_halfwords:
        jr      $ra
        rotr    $v0, $a0, 16

# spin(): some work, then `b .`.
spin:
        addiu   $t0, $zero, 1
        addiu   $t0, $t0, 1
        .globl  spin_at
spin_at:
        b       spin_at
        nop

# jump_self(): stops in `j .`.
jump_self:
        nop
        .globl  jump_self_at
jump_self_at:
        j       jump_self_at
        nop

# loop(): counts for ever, never branching to itself.
loop:
        addiu   $t0, $t0, 1
        b       loop
        nop

# descend(n): n + 1 nested frames of 16 bytes each; returns n.
descend:
        addiu   $sp, $sp, -16
        sw      $ra, 12($sp)
        beqz    $a0, 1f
        move    $v0, $zero
        addiu   $a0, $a0, -1
        jal     descend
        nop
        addiu   $v0, $v0, 1
1:      lw      $ra, 12($sp)
        jr      $ra
        addiu   $sp, $sp, 16
