# Prints a fixed run of bytes, polling LSR before and after each one, then
# stops in `b .`. Linked at the load address; runs in place.
        .include "uart.inc"
        .set    noreorder
        .text
        .globl  _start
_start:
        la      $s0, message
        la      $s1, message_end
        li      $s2, UART_BASE
next:
        lbu     $t0, 0($s0)
1:      lw      $t1, UART_LSR($s2)        # wait until the holding register is free
        andi    $t1, $t1, LSR_THRE
        beqz    $t1, 1b
        nop
        sw      $t0, UART_THR($s2)
2:      lw      $t1, UART_LSR($s2)        # and until it has taken the character
        andi    $t1, $t1, LSR_THRE
        beqz    $t1, 2b
        nop
        addiu   $s0, $s0, 1
        bne     $s0, $s1, next
        nop
        .globl  done
done:
        b       done
        nop

message:
        .ascii  "Hi\n\r\x80\xff"
message_end:
