/*
 * void cache_flush_range(uint32_t address, uint32_t size)
 *
 * Writes back and drops from the data cache, then drops from the
 * instruction cache, every 32-byte line holding a byte of
 * [address, address + size). Both the first and the last line are
 * processed; a size of 0 touches nothing. No SYNC follows: the caller
 * decides what ordering it needs.
 */
#include "boot/cp0.inc"

        .set    noreorder
        .set    mips32r2

        .section .text.cache_flush_range, "ax", @progbits
        .globl  cache_flush_range
        .ent    cache_flush_range
cache_flush_range:
        beqz    $a1, 2f
         addu   $a1, $a0, $a1
        addiu   $a1, $a1, -1
        ins     $a0, $zero, 0, 5                /* first line */
        ins     $a1, $zero, 0, 5                /* last line */
1:      cache   HIT_WRITEBACK_INV_D, 0($a0)
        cache   HIT_INVALIDATE_I, 0($a0)
        bne     $a0, $a1, 1b
         addiu  $a0, $a0, CACHE_LINE_SIZE
2:      jr      $ra
         nop
        .end    cache_flush_range
