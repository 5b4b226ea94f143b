// KQUtils: what the host tells about the device, asked once and kept where that is safe.
#include <string>

#include "app/host/kq_host_answer.h"
#include "app/host/kq_utils_host.h"

namespace {

std::string s_deviceType;
std::string s_storeName;

// Kept answers of three device tests: -1 until the device type is known.
int s_isIPhone5 = -1;
int s_isLowPerformance = -1;
int s_isIosLowPerformance = -1;

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A test over the device type, kept only once the host has named the device: an empty
// (missing) answer is asked for again, so it must not freeze the test either.
bool keptTest(int& cache, bool (*test)(const std::string&)) {
    if (cache >= 0) return cache == 1;
    std::string type = KQUtils::getDeviceType();
    bool result = test(type);
    if (!type.empty()) cache = result ? 1 : 0;
    return result;
}

}  // namespace

std::string KQUtils::getDeviceType() {
    if (s_deviceType.empty()) s_deviceType = callaction_retstr(KQHostActionDeviceType, "");
    return s_deviceType;
}

std::string KQUtils::getPlatformStoreName() {
    if (s_storeName.empty()) s_storeName = callaction_retstr(KQHostActionPlatformStoreName, "");
    return s_storeName;
}

bool KQUtils::isNetworkAvailable() {
    return KQHostAnswer::isYes(callaction_retstr(KQHostActionIsNetworkAvailable, ""));
}

bool KQUtils::isWifiNetworkAvailable() {
    return KQHostAnswer::isYes(callaction_retstr(KQHostActionIsWifiNetworkAvailable, ""));
}

int64_t KQUtils::getSystemUptime() {
    return KQHostAnswer::readInteger(callaction_retstr(KQHostActionSystemUptime, ""));
}

bool KQUtils::isIPhone5() {
    return keptTest(s_isIPhone5, [](const std::string& t) { return t == "iPhone5"; });
}

bool KQUtils::isSmallScreen() { return startsWith(getDeviceType(), "iPhone"); }

bool KQUtils::isLowPerformanceDevice() {
    return keptTest(s_isLowPerformance, [](const std::string& t) { return t == "iPhone" || startsWith(t, "Android"); });
}

bool KQUtils::isIosLowPerformanceDevice() {
    return keptTest(s_isIosLowPerformance, [](const std::string& t) { return t == "iPad1" || t == "iPhone"; });
}

bool KQUtils::isIosLowPerformanceDeviceIPad2() {
    std::string t = getDeviceType();
    return t == "iPhone" || t == "iPad1" || t == "iPad2";
}

bool KQUtils::isIosLowPerformanceDeviceIPad2Mini1() {
    std::string t = getDeviceType();
    return t == "iPhone" || t == "iPad1" || t == "iPad2" || t == "iPadMini1";
}

int KQUtils::getDeviceOSVersion() { return 0; }

std::string KQUtils::getDeviceOSFullname() { return std::string(); }

std::string KQUtils::getDeviceOrientation() { return "0"; }

std::string KQUtils::getStatusBarOrientation() { return "0"; }

bool KQUtils::isIosRetina() { return true; }

int KQUtils::getIOSDisplayScaleTimes() { return 1; }

std::string KQUtils::getDeviceTypeForAnalytics() { return std::string(); }
