# Cache maintenance, SYNC and CP0 writes for the logs to record.
        .set    noreorder
        .text
        .globl  _start, cache_ops, flush_lines, status_setup, cp0_clear
_start:
# cache_ops(base): five operations in one block; the base changes within it
# and the last one sits in the return's delay slot.
cache_ops:
        cache   0x15, 0($a0)
        cache   0x10, 0($a0)
        addiu   $a0, $a0, 32
        cache   0x15, -4($a0)
        sync
        jr      $ra
        cache   0x10, 8($a0)

# flush_lines(address, lines): both operations on each 32-byte line.
flush_lines:
        cache   0x15, 0($a0)
        cache   0x10, 0($a0)
        addiu   $a1, $a1, -1
        bnez    $a1, flush_lines
        addiu   $a0, $a0, 32
        jr      $ra
        nop

# status_setup(): sets CU0 and clears IE, EXL, ERL and KSU.
status_setup:
        mfc0    $t0, $12
        li      $t1, 0x1000001f
        or      $t0, $t0, $t1
        xori    $t0, $t0, 0x1f
        mtc0    $t0, $12
        ehb
        jr      $ra
        nop

# cp0_clear(count): watch registers and Cause cleared, Count and Compare set.
cp0_clear:
        mtc0    $zero, $18
        mtc0    $zero, $19
        mtc0    $zero, $13
        mtc0    $a0, $9
        mtc0    $zero, $11, 0
        ehb
        jr      $ra
        nop
