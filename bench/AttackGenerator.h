// Generates inputs built to make a checker slow rather than to look real:
// names that share their byte sum, deep `extends` chains, and very many
// small files. Each input grows by repeating the same unit, so the time per
// byte of checking it stays flat when the checker is linear in its input,
// and grows with the size when it is not.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum TAttackKind {
  akGlobals,     // globals whose names share length and byte sum, each then assigned
  akLocals,      // the same as the locals of one function
  akParameters,  // the same as the parameters of one function
  akExtends,     // each type extends the one before; values of the deepest assigned to a handle
  akFiles,       // many small files, each using names of the files before it
};

inline constexpr TAttackKind AttackKinds[] = {akGlobals, akLocals, akParameters, akExtends, akFiles};

const char* AttackName(TAttackKind kind);
// Answers false for an unknown name.
bool AttackByName(const char* name, TAttackKind& kind);

// The files of the attack, to be checked in order; together at least
// `targetBytes` bytes. Only akFiles gives more than one.
std::vector<std::string> GenerateAttack(TAttackKind kind, std::size_t targetBytes);
