// The generated scripts the parse benchmarks read.
#ifndef BENCH_SCRIPT_TEXT_H
#define BENCH_SCRIPT_TEXT_H

#include <cstdint>
#include <string>

// lines statements "X<k mod targets> = A + B * 2 - C / 4", one a line: the shared compile
// workload when targets is 1000 and lines 100,000, so the figures compare across languages.
std::string assignmentScript(int32_t lines, int32_t targets);

// lines statements "X<k mod names> = A<k mod names> + B * 2 - C / 4", the numbers written
// with five digits: 2 * names distinct names, for telling whether name lookup grows with the
// table.
std::string distinctNamesScript(int32_t lines, int32_t names);

// Number of '\n' in text.
int64_t countLines(const std::string& text);

#endif
