// How this build of the decoder takes its decisions: the one place where
// the form is chosen. Everything else asks `form` (or `word_copies`). Both
// have internal linkage, so that one program may link the decoder compiled
// in several forms (the fuzzer does).
//
// The decisions inside the bit trees (literals, lengths, distance slots and
// their low bits) are the hardest to predict. On the host a mispredicted
// branch costs more than the masks, so there they go branch-free; on the
// MIPS target, which is short of neither registers nor pipeline but pays
// for every instruction, the branching form takes fewer instructions per
// byte. On x86-64 the branch-free decisions use conditional moves written
// in assembly (the compiler turns every portable form of the selects back
// into a branch), and the walks load the next step's probabilities ahead.
//
// Macros that pick another form, for tests and fuzzing on the host:
//   LZMA_BRANCHING_TREES       the target's branching form
//   LZMA_PORTABLE_BRANCH_FREE  the branch-free form without x86-64 assembly
#pragma once

namespace lzma_range {

enum class Form {
  branching,        // a branch on every decision: the target's form
  branch_free,      // masks instead of branches, in portable C++
  branch_free_x86,  // conditional moves, with probabilities loaded ahead
};

#if defined(__mips__) || defined(LZMA_BRANCHING_TREES)
constexpr Form form = Form::branching;
#elif defined(__x86_64__) && !defined(LZMA_PORTABLE_BRANCH_FREE)
constexpr Form form = Form::branch_free_x86;
#else
constexpr Form form = Form::branch_free;
#endif

// Match copies in words where no word can see its own output: on the host
// a few words cost less per match than the byte loop; on the target the
// byte loop is the smallest code.
#if defined(__mips__)
constexpr bool word_copies = false;
#else
constexpr bool word_copies = true;
#endif

}  // namespace lzma_range
