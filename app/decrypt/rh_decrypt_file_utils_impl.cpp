/*
 * Extends the engine's read by descrambling the returned data in place; the qualified base call
 * avoids recursion.
 */
#include "app/decrypt/rh_decrypt_file_utils_impl.h"

engine::Data RHDecryptFileUtilsImpl::getDataFromFile(const std::string& file) const {
    engine::Data data = engine::FileUtils::getDataFromFile(file);
    decryptData(data);
    return data;
}
