#pragma once
// The main thread is the one that loaded the program (static initialisation runs there).
// Textures, GL and nodes belong to it.
namespace engine {

bool isMainThread();

}  // namespace engine
