#include "app/loading/loading_links.h"

LoadingLinks& LoadingLinks::get() {
    static LoadingLinks links;
    return links;
}
