/*
 * startup: the image's first byte, entered by the first-stage boot loader.
 *
 * Puts coprocessor 0 into a known state, moves the image (and the reserve
 * behind it) to its link address, makes the caches coherent over the copy,
 * clears the static area, sets the stack and jumps to loader_run.
 *
 * Until the final jump this code runs where it was loaded: it uses only the
 * branch-and-link of the position probe and PC-relative branches; the
 * addresses it builds with `la` are link addresses, used as data. Any
 * word-aligned KSEG0 load address works whose copy source, the load
 * address up to the copy's length (link base to static_area_start) on,
 * does not overlap the copy's destination, and the link base itself (no
 * copy). Where the two overlap, the ascending word copy overwrites bytes
 * it has yet to read, or the very loop that is running, and the loader
 * that lands at the link base is not the image.
 * It uses no stack, calls nothing, and leaves a0..a3 untouched so that
 * they reach loader_run, and through it the kernel, as they arrived.
 */
#include "boot/cp0.inc"

        .set    noreorder
        .set    mips32r2

        .section .text.startup, "ax", @progbits
        .globl  startup
        .ent    startup
startup:
        /* Watch point off, Cause cleared, kernel mode with interrupts off. */
        mtc0    $zero, CP0_WATCHLO
        mtc0    $zero, CP0_WATCHHI
        mtc0    $zero, CP0_CAUSE
        mfc0    $t0, CP0_STATUS
        li      $t1, STATUS_SET_MASK
        or      $t0, $t0, $t1
        xori    $t0, $t0, STATUS_CLEAR_MASK
        mtc0    $t0, CP0_STATUS
        ehb
        /* Count restarts from zero (it keeps running: Cause.DC is clear) and
           Compare is zero; writing Compare also drops a pending timer interrupt. */
        mtc0    $zero, CP0_COUNT
        mtc0    $zero, CP0_COMPARE
        ehb

        /* Position probe: relocation offset = run-time address - link address. */
        la      $t2, 1f
        bal     1f
         nop
1:      subu    $t3, $ra, $t2
        beqz    $t3, .Lclear_static_area
         nop

        /* Copy the image and the reserve, word by word, to the link base. */
        la      $t4, startup                    /* destination: the link base */
        addu    $t5, $t4, $t3                   /* source: where the image runs now */
        la      $t6, static_area_start          /* end of the copy */
2:      lw      $t7, 0($t5)
        addiu   $t5, $t5, 4
        sw      $t7, 0($t4)
        addiu   $t4, $t4, 4
        slt     $t8, $t4, $t6
        bnez    $t8, 2b
         nop

        /* Write the copy back from the data cache and drop it from both caches. */
        la      $t4, startup
3:      beq     $t4, $t6, 4f
         nop
        cache   HIT_WRITEBACK_INV_D, 0($t4)
        cache   HIT_INVALIDATE_I, 0($t4)
        b       3b
         addiu  $t4, $t4, CACHE_LINE_SIZE
4:      sync

.Lclear_static_area:
        la      $t4, static_area_start
        la      $t6, static_area_end
5:      beq     $t4, $t6, 6f
         nop
        sw      $zero, 0($t4)
        b       5b
         addiu  $t4, $t4, 4

6:      la      $sp, stack_top
        la      $t9, loader_run
        jr.hb   $t9
         nop
        .end    startup
