// The character handlers that differ by scan level (scanner/ByteRuns.h):
// those of the tokens whose bytes are long runs. Each level's handler is the
// checker's handler template made for that level's TRuns, defined beside the
// template (the AVX2 ones compiled for AVX2), and put in that level's table
// (scanner/Scanner.cpp).
#pragma once

class TChecker;

void SlashScalar(TChecker& checker);
void SlashSse2(TChecker& checker);
void SlashAvx2(TChecker& checker);

void StringScalar(TChecker& checker);
void StringSse2(TChecker& checker);
void StringAvx2(TChecker& checker);

// Defines the handlers of one template for the levels (NAME##Scalar,
// NAME##Sse2 and NAME##Avx2), calling TChecker::MEMBER<TRuns>.
#define VORLANE_LEVEL_HANDLERS(NAME, MEMBER)                                  \
  void NAME##Scalar(TChecker& checker) { checker.MEMBER<TScalarRuns>(); }    \
  void NAME##Sse2(TChecker& checker) { checker.MEMBER<TSse2Runs>(); }        \
  VORLANE_AVX2 void NAME##Avx2(TChecker& checker) { checker.MEMBER<TAvx2Runs>(); }
