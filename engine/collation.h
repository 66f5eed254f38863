// The collated comparison of the compound index and the sort engine: Spanish collation of the
// Windows Latin-1 code page. N-tilde sorts between N and O, accented vowels weigh as their
// plain vowel, and capitals sort before small letters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cf {

uint8_t collationWeight(uint8_t byte);
// The 256 weights, indexed by byte, for loops that weigh many bytes.
const uint8_t* collationWeights();

// Compares len bytes: identical leading bytes are skipped, then the first pair of different
// weights decides. Answers <0, 0 or >0.
int collatedCompare(const uint8_t* a, const uint8_t* b, size_t len);

}  // namespace cf
