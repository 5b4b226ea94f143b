#pragma once
// How the key-value store keeps a value: a type code and a text, and how a getter of
// one type reads a value stored as another. Separate from UserDefault so the
// conversion rules can be tested and fuzzed on their own.
//
// Text forms written: bool "true"/"false"; int in decimal; float and double as the
// shortest decimal that reads back to the same number ("nan", "inf", "-inf" for the
// special values). Reading is strict and independent of the locale: the whole text
// must be the number, without white space or a leading '+'.
//
// Conversions (anything not listed fails, and the getter then returns its default):
// - bool from: bool or string "true"/"false"/"1"/"0" (letter case ignored); int: not 0;
//   float/double: not 0 (NaN fails).
// - int from: int or string holding a whole decimal integer in the int range; bool:
//   1/0; float/double: finite and inside the int range, truncated toward zero.
// - float/double from: any number type, or a string holding a decimal number; bool: 1/0.
//   A double outside the float range reads as float infinity.
// - string from: every type, as its stored text.
#include <string>

namespace engine {
namespace stored {

enum class Type : int { Bool = 1, Integer = 2, Float = 3, Double = 4, String = 5 };

// A type code read from a store, checked.
bool validType(int code);

std::string textOf(bool v);
std::string textOf(int v);
std::string textOf(float v);
std::string textOf(double v);

bool toBool(int type, const std::string& text, bool* out);
bool toInt(int type, const std::string& text, int* out);
bool toFloat(int type, const std::string& text, float* out);
bool toDouble(int type, const std::string& text, double* out);
// Fails only for an unknown type code.
bool toString(int type, const std::string& text, std::string* out);

}  // namespace stored
}  // namespace engine
