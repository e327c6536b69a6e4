/*
 * Wraps each measured frame in up to two driver queries and hands the counts back later. begin()
 * first collects what the previous end() left pending, then reuses the same query names, so frames
 * are measured as begin/end pairs. All state but the last figures belongs to one GL context and is
 * reset when another becomes current. In Emscripten builds no query is started and the figures
 * stay at -1.
 */
#include "engine/render/gpu_work.h"

#include "engine/render/gl_api.h"

#include "engine/os/gl_context.h"

namespace zul {

namespace {

#ifndef __EMSCRIPTEN__
constexpr GLenum FRAGMENT_INVOCATIONS = 0x82F4;  // GL_FRAGMENT_SHADER_INVOCATIONS(_ARB)
#endif

}  // namespace

GpuWorkMeter::~GpuWorkMeter() {
#ifndef __EMSCRIPTEN__
    // Query names mean something only in the context that made them; in another one the same
    // numbers could belong to someone else's queries.
    if (_context != 0 && _context == gl_context_id()) {
        if (_frag_query) glDeleteQueries(1, &_frag_query);
        if (_sample_query) glDeleteQueries(1, &_sample_query);
    }
#endif
}

void GpuWorkMeter::_ensure() {
    const uint64_t ctx = gl_context_id();
    if (ctx == _context) return;
    // A new context: the old query names died with the old one.
    _context = ctx;
    _frag_query = _sample_query = 0;
    _pending = _running = _fresh = false;
    _has_stats = _has_samples = false;
#ifndef __EMSCRIPTEN__
    // With both flags left false, begin() starts nothing and _running stays false.
    if (ctx == 0 || !epoxy_is_desktop_gl()) return;
    _has_samples = true;  // GL_SAMPLES_PASSED is core desktop GL
    _has_stats = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
    if (_has_stats) glGenQueries(1, &_frag_query);
    glGenQueries(1, &_sample_query);
#endif
}

bool GpuWorkMeter::can_count_fragments() {
    _ensure();
    return _has_stats;
}

bool GpuWorkMeter::can_count_samples() {
    _ensure();
    return _has_samples;
}

void GpuWorkMeter::_read_pending() {
    if (!_pending) return;
    _pending = false;
#ifndef __EMSCRIPTEN__
    GpuWork w;
    if (_has_stats) {
        GLuint64 v = 0;
        glGetQueryObjectui64v(_frag_query, GL_QUERY_RESULT, &v);
        w.fragments = static_cast<int64_t>(v);
    }
    if (_has_samples) {
        GLuint64 v = 0;
        glGetQueryObjectui64v(_sample_query, GL_QUERY_RESULT, &v);
        w.samples = static_cast<int64_t>(v);
    }
    _last = w;
    _fresh = true;
#endif
}

void GpuWorkMeter::begin() {
    _ensure();
    if (_running) return;
    // Must come before glBeginQuery, which discards the old result held under the same name.
    _read_pending();
#ifndef __EMSCRIPTEN__
    if (_has_stats) glBeginQuery(FRAGMENT_INVOCATIONS, _frag_query);
    if (_has_samples) glBeginQuery(GL_SAMPLES_PASSED, _sample_query);
    _running = _has_stats || _has_samples;
#endif
}

void GpuWorkMeter::end() {
    // A frame that ends in another context is dropped: nothing becomes pending.
    if (!_running || _context != gl_context_id()) {
        _running = false;
        return;
    }
    _running = false;
#ifndef __EMSCRIPTEN__
    if (_has_stats) glEndQuery(FRAGMENT_INVOCATIONS);
    if (_has_samples) glEndQuery(GL_SAMPLES_PASSED);
    _pending = true;
#endif
}

bool GpuWorkMeter::take_fresh() {
    const bool f = _fresh;
    _fresh = false;
    return f;
}

void GpuWorkMeter::collect() {
    if (_context == 0 || _context != gl_context_id()) return;
    _read_pending();
}

}  // namespace zul
