#pragma once
// RHDecryptFileUtilsImpl: the engine's file utilities with every whole-file read passed
// through the descrambler.
#include <string>

#include "app/decrypt/rh_decrypt_file_utils.h"
#include "engine/io/file_utils.h"

class RHDecryptFileUtilsImpl : public engine::FileUtils, public RHDecryptFileUtils {
public:
    RHDecryptFileUtilsImpl() = default;
    ~RHDecryptFileUtilsImpl() override = default;

    engine::FileUtils* getFileUtilsInstance() override { return this; }
    // Reads the file as the engine does, then descrambles it.
    engine::Data getDataFromFile(const std::string& file) const override;
};
