/*
 * Builds script text of at least a requested size in shapes that strain name lookup and type
 * comparison. GenerateAttack picks the builder: Files returns a list in which later files use
 * names from earlier ones, so its order must be kept, while the others return one file with a
 * `main` function. The builders for globals, locals and parameters take their names from
 * PairedName and grow two buffers at once, since declarations have to come before the assignments.
 */
#include "AttackGenerator.h"

#include <cstring>

namespace {

// The n-th of a family of 40-byte names that share their byte sum: five
// blocks of eight bytes, each ending in a pair of letters that add up to
// 'a' + 'z'. Only those pairs differ between names, and they sit at the
// ends of 8-byte words, the bytes an unkeyed multiplicative hash is weakest
// at mixing into its low bits.
std::string PairedName(char prefix, std::size_t n) {
  // The number n is written in base 26, lowest digit in the first block, so names stay distinct
  // below 26^5 = 11,881,376. For n = 27 the digits are 1, 1, 0, 0, 0 and prefix 'g' gives
  // g_pairby_blockby_blockaz_blockaz_blockaz.
  std::string name;
  for (int block = 0; block < 5; ++block, n /= 26) {
    name += block == 0 ? std::string(1, prefix) + "_pair" : std::string("_block");
    auto digit = static_cast<char>(n % 26);
    name += static_cast<char>('a' + digit);
    name += static_cast<char>('z' - digit);
  }
  return name;
}

std::string Globals(std::size_t bytes) {
  std::string declarations = "globals\n";
  std::string uses = "function main takes nothing returns nothing\n";
  // One name costs 49 bytes in each buffer, so 1 MB holds about 10,700 names. The closing lines
  // are not counted here and only add to the size.
  for (std::size_t n = 0; declarations.size() + uses.size() < bytes; ++n) {
    std::string name = PairedName('g', n);
    declarations += "integer " + name + "\n";
    uses += "set " + name + " = 1\n";
  }
  return declarations + "endglobals\n" + uses + "endfunction\n";
}

std::string Locals(std::size_t bytes) {
  std::string declarations = "function main takes nothing returns nothing\n";
  std::string uses;
  for (std::size_t n = 0; declarations.size() + uses.size() < bytes; ++n) {
    std::string name = PairedName('l', n);
    declarations += "local integer " + name + "\n";
    uses += "set " + name + " = 1\n";
  }
  return declarations + uses + "endfunction\n";
}

std::string Parameters(std::size_t bytes) {
  std::string header = "function main takes ";
  std::string uses;
  for (std::size_t n = 0; header.size() + uses.size() < bytes; ++n) {
    std::string name = PairedName('p', n);
    header += (n ? ", integer " : "integer ") + name;
    uses += "set " + name + " = 1\n";
  }
  return header + " returns nothing\n" + uses + "endfunction\n";
}

std::string Extends(std::size_t bytes) {
  std::string types = "type t0 extends handle\n";
  std::size_t depth = 0;
  // Half the bytes for the chain, half for the assignments.
  while (types.size() < bytes / 2) {
    ++depth;
    types += "type t" + std::to_string(depth) + " extends t" + std::to_string(depth - 1) + "\n";
  }
  // `handle` lies one step above t0, so both assignments are legal only through the full chain of
  // parents.
  std::string text = types + "globals\nt" + std::to_string(depth) + " deepest\nhandle h\nt0 top\nendglobals\n";
  text += "function main takes nothing returns nothing\n";
  while (text.size() < bytes) text += "set h = deepest\nset top = deepest\n";
  return text + "endfunction\n";
}

std::vector<std::string> Files(std::size_t bytes) {
  std::vector<std::string> files;
  std::size_t total = 0;
  for (std::size_t n = 0; total < bytes; ++n) {
    std::string id = std::to_string(n);
    // File 0 has no predecessor and returns v0; file 5 returns f4() + v2 + v0, reaching the
    // previous file, the middle and the first.
    std::string earlier = n ? std::to_string(n - 1) : id;
    std::string half = std::to_string(n / 2);
    std::string text = "globals\ninteger v" + id + " = " + id + "\nendglobals\n";
    text += "function f" + id + " takes nothing returns integer\n";
    text += n ? "return f" + earlier + "() + v" + half + " + v0\n" : "return v0\n";
    text += "endfunction\n";
    total += text.size();
    files.push_back(std::move(text));
  }
  return files;
}

}  // namespace

const char* AttackName(TAttackKind kind) {
  switch (kind) {
    case akGlobals: return "globals";
    case akLocals: return "locals";
    case akParameters: return "parameters";
    case akExtends: return "extends";
    case akFiles: return "files";
  }
  // Reached only for a value outside the enumeration.
  return "?";
}

// Leaves `kind` untouched when nothing matches, so read it only after true.
bool AttackByName(const char* name, TAttackKind& kind) {
  for (TAttackKind candidate : AttackKinds)
    if (std::strcmp(name, AttackName(candidate)) == 0) {
      kind = candidate;
      return true;
    }
  return false;
}

std::vector<std::string> GenerateAttack(TAttackKind kind, std::size_t targetBytes) {
  switch (kind) {
    case akGlobals: return {Globals(targetBytes)};
    case akLocals: return {Locals(targetBytes)};
    case akParameters: return {Parameters(targetBytes)};
    case akExtends: return {Extends(targetBytes)};
    case akFiles: return Files(targetBytes);
  }
  return {};
}
