#pragma once
// The records of the layout and skeleton preloader: one request (PreloadInfo) and what one
// request needs (PreloadJsonResourceInfo). A worker fills a resource info; the main thread
// loads its images, hands it back to a worker for its skeletons and completes it.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct PreloadJsonResourceInfo;

// Called on the main thread with (file name, user data) once a request is done.
using PreloadCallback = std::function<void(const std::string& file, void* userData)>;

// One request, owned by the preloader from the moment it is queued.
struct PreloadInfo {
    PreloadInfo();
    ~PreloadInfo();
    PreloadInfo(const PreloadInfo&) = delete;
    PreloadInfo& operator=(const PreloadInfo&) = delete;

    // The layout file, or the skeleton file of a skeleton request; empty for a second pass.
    std::string fileName;
    // Empty for a layout request; the atlas file of a skeleton request.
    std::string atlasName;
    // Opaque, carried back in the callback and in both events.
    void* userData = nullptr;
    PreloadCallback callback;
    // Set for a second pass (the skeleton pass), which carries the info it completes.
    std::unique_ptr<PreloadJsonResourceInfo> resourceInfo;

    // How many layouts nest this one (0 for a request made by a caller), and their full
    // paths, outermost first: nested layouts that repeat one of them or go deeper than the
    // layout reader reads are not requested.
    int nestingDepth = 0;
    std::vector<std::string> nestingChain;
};

// What one request needs; made by a worker, freed after completion.
struct PreloadJsonResourceInfo {
    PreloadJsonResourceInfo();
    ~PreloadJsonResourceInfo();
    PreloadJsonResourceInfo(const PreloadJsonResourceInfo&) = delete;
    PreloadJsonResourceInfo& operator=(const PreloadJsonResourceInfo&) = delete;

    // Adds the path only when the file utilities find the file; null or empty adds nothing.
    void addImage(const char* path);
    void addImage(const std::string& path);
    // The first atlas given for a skeleton file stays; an empty skeleton file adds nothing.
    void addSkeleton(const std::string& skeletonFile, const std::string& atlasFile);
    // No existence test: the nested layout is a request of its own.
    void addNestedLayout(const std::string& layoutFile);

    // The first-pass request it belongs to (owned with it).
    std::unique_ptr<PreloadInfo> request;
    std::set<std::string> images;
    std::map<std::string, std::string> skeletons;
    std::set<std::string> nestedLayouts;
    // False until the skeleton pass has run.
    bool done = false;
};
