#pragma once

// UTF-8 to GBK in simplified characters, and to Big5 in traditional ones. Both give the size of the whole result and
// write as much of it as fits; 0 for a null pointer or when the tables are missing.
namespace davoravevor {

// The result has no terminator.
int Utf8ToGbkSimplified(const char* utf8, char* destination, int size);

// The result includes a terminator.
int Utf8ToBig5Traditional(const char* utf8, char* destination, int size);

}  // namespace davoravevor
