// The pixel work of drawn frames, counted by the GL driver: fragment-shader invocations (a
// pipeline-statistics query) and samples that passed the depth test and were written (an
// occlusion query). Drivers without the queries (GLES, WebGL2, desktop GL without
// ARB_pipeline_statistics_query) report "not measured" (-1), never a guess. Results are read
// one measured frame late, when the driver has long finished them, so the counting adds no wait.
#pragma once
#include <cstdint>

namespace zul {

// The counts of one frame; -1 where the driver cannot count.
struct GpuWork {
    int64_t fragments = -1;
    int64_t samples = -1;
};

class GpuWorkMeter {
public:
    GpuWorkMeter() = default;
    ~GpuWorkMeter();
    GpuWorkMeter(const GpuWorkMeter&) = delete;
    GpuWorkMeter& operator=(const GpuWorkMeter&) = delete;

    // What the current context can count (asked once per context).
    bool can_count_fragments();
    bool can_count_samples();
    // Starts counting a frame's work; reads the previous frame's figures first (see last()).
    void begin();
    // Ends the frame started by begin(). Work between end() and the next begin() is not counted.
    void end();
    // The figures of the last measured frame whose counts were read; stays {-1,-1} until one is.
    const GpuWork& last() const { return _last; }
    // True once per frame whose figures became readable by the last begin() or collect().
    bool take_fresh();
    // Reads the pending frame's figures now (waits for the driver): the end of a run.
    void collect();

private:
    void _ensure();
    void _read_pending();
    uint64_t _context = 0;
    bool _has_stats = false, _has_samples = false;
    unsigned _frag_query = 0, _sample_query = 0;
    bool _pending = false, _running = false, _fresh = false;
    GpuWork _last;
};

}  // namespace zul
