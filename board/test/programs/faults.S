# Functions that each end in one illegal access, at the label <name>_at.
# Each makes a legal access earlier in the same block, so that the faulting
# instruction has to be told apart from it. thr_byte_store comes first: the
# raw binary entered at its first byte faults at once.
        .include "uart.inc"
        .set    noreorder
        .text

        .macro  fault name, insn:vararg
        .globl  \name, \name\()_at
\name:
        li      $t0, UART_BASE
        li      $t2, 0x84000000           # past the end of 64 MiB of RAM
        li      $t3, 0x80001000           # in RAM
        li      $t4, 0x98020000           # the UART through KSEG0
        li      $t5, 0xc0000000           # KSEG2: mapped, and nothing is
        lw      $t1, UART_LSR($t0)        # legal
\name\()_at:
        \insn
        jr      $ra
        nop
        .endm

        .globl  _start
_start:
        fault   thr_byte_store,   sb $t1, UART_THR($t0)
        fault   thr_half_store,   sh $t1, UART_THR($t0)
        fault   lsr_byte_load,    lbu $t1, UART_LSR+3($t0)
        fault   thr_word_load,    lw $t1, UART_THR($t0)
        fault   lsr_word_store,   sw $t1, UART_LSR($t0)
        fault   other_register,   lw $t1, 0x08($t0)
        fault   cached_thr_store, sw $t1, UART_THR($t4)
        fault   unmapped_load,    lw $t1, 0($t2)
        fault   unmapped_store,   sw $t1, 16($t2)
        fault   misaligned_load,  lw $t1, 2($t3)
        fault   kseg2_store,      sw $t1, 8($t5)
        fault   kuseg_load,       lw $t1, 0x100($zero)
        fault   breakpoint,       break

        .globl  legal_putc
legal_putc:                               # prints a0's low byte, returns
        li      $t0, UART_BASE
        sw      $a0, UART_THR($t0)
        jr      $ra
        nop
