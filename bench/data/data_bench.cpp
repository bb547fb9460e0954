// save() of a record holding a full 63-cell board snapshot: the whole path a save point takes
// (compact JSON, scrambling, temporary file, fsync, rename). The file size is a counter.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "Data/CGameData.h"
#include "Data/CacheItem.h"
#include "bamboo/core/FileUtils.h"

namespace {

void BM_SaveFullSnapshot(benchmark::State& state) {
    char dir[] = "/tmp/mossbell-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temp dir");
        return;
    }
    bamboo::FileUtils::getInstance()->setWritablePath(dir);
    CGameData::purgeSharedGameData();
    CGameData* data = CGameData::sharedGameData();
    data->clearCache();
    for (int row = 0; row < 9; ++row)
        for (int column = 0; column < 7; ++column) {
            CacheItem item(row, column, (row * 7 + column) % 7, (row + column) % 3 == 0 ? 1 : 0);
            data->cacheItem(item);
        }
    for (auto _ : state) {
        data->addCoin(1);  // a change, so the save point writes
        data->save();
    }
    struct stat st {};
    stat(CGameData::getFilePath().c_str(), &st);
    state.counters["bytes"] = static_cast<double>(st.st_size);
    CGameData::purgeSharedGameData();
}
BENCHMARK(BM_SaveFullSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
