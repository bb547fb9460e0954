/*
 * Registers metrics by name and label set and renders them as Prometheus text. A registration
 * takes the registry's mutex, finds or makes the family, then the metric under its rendered
 * labels, and hands out a reference to a heap object that stays put as the maps grow. Updates go
 * straight to atomics without the mutex, so render(), which holds it, keeps out new registrations
 * but not new values.
 */
#include "server/common/Metrics.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace mossbell::server {

namespace {

// Ten significant digits, no trailing zeros: 0.25 gives "0.25" and 0.00005 gives "5e-05". Infinity
// is spelled by hand because printf would write "inf".
std::string formatNumber(double v) {
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// Adds one more label to a rendered set: `{a="x"}` + le → `{a="x",le="0.1"}`.
std::string withLabel(const std::string& rendered, const std::string& extra) {
    if (rendered.empty()) return "{" + extra + "}";
    return rendered.substr(0, rendered.size() - 1) + "," + extra + "}";
}

}  // namespace

// The result doubles as the map key of a metric, so label order counts: a,b and b,a make two
// metrics. Label names go out unescaped.
std::string renderLabels(const MetricLabels& labels) {
    if (labels.empty()) return {};
    std::string out = "{";
    for (size_t i = 0; i < labels.size(); ++i) {
        if (i) out += ',';
        out += labels[i].first;
        out += "=\"";
        for (char c : labels[i].second) {
            if (c == '\\')
                out += "\\\\";
            else if (c == '"')
                out += "\\\"";
            else if (c == '\n')
                out += "\\n";
            else
                out += c;
        }
        out += '"';
    }
    out += '}';
    return out;
}

Histogram::Histogram(std::vector<double> bounds)
    : m_bounds(std::move(bounds)), m_counts(new std::atomic<uint64_t>[m_bounds.size() + 1]) {
    // new[] may leave the atomics without a value, so each is zeroed here; `<=` reaches the extra
    // +Inf slot.
    for (size_t i = 0; i <= m_bounds.size(); ++i) m_counts[i].store(0);
}

// Counts `v` in the first bucket whose bound is not below it. With bounds {0.1, 1}, 0.1 lands in
// slot 0, 0.5 in slot 1 and 5 in slot 2, the +Inf slot; cumulative() then returns {1, 2, 3}.
void Histogram::observe(double v) {
    size_t i = 0;
    while (i < m_bounds.size() && v > m_bounds[i]) ++i;
    m_counts[i].fetch_add(1, std::memory_order_relaxed);
    double old = m_sum.load(std::memory_order_relaxed);
    // A failed exchange reloads `old` with the current sum, so the retry adds `v` to what another
    // thread just wrote and no addition is lost.
    while (!m_sum.compare_exchange_weak(old, old + v, std::memory_order_relaxed)) {
    }
}

std::vector<uint64_t> Histogram::cumulative() const {
    std::vector<uint64_t> out(m_bounds.size() + 1);
    uint64_t run = 0;
    for (size_t i = 0; i <= m_bounds.size(); ++i) {
        run += m_counts[i].load(std::memory_order_relaxed);
        out[i] = run;
    }
    return out;
}

std::vector<double> latencyBuckets() {
    return {0.00005, 0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01,
            0.025,   0.05,   0.1,     0.25,   0.5,   1,      2.5,   10};
}

// Call with m_mutex held. The reference stays valid because std::map does not move its nodes; a
// later, different help text is ignored.
MetricsRegistry::Family& MetricsRegistry::family(const std::string& name, Kind kind,
                                                 const std::string& help) {
    auto it = m_families.find(name);
    if (it == m_families.end()) {
        it = m_families.emplace(name, Family{}).first;
        it->second.kind = kind;
        it->second.help = help;
    } else if (it->second.kind != kind) {
        // A programming error at start-up, not something outside input can cause.
        throw std::logic_error("metric " + name + " registered with two kinds");
    }
    return it->second;
}

Counter& MetricsRegistry::counter(const std::string& name, const std::string& help,
                                  const MetricLabels& labels) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // operator[] leaves a null pointer for a new label set, which marks the metric as still to be
    // made.
    auto& slot = family(name, Kind::COUNTER, help).counters[renderLabels(labels)];
    if (!slot) slot = std::make_unique<Counter>();
    return *slot;
}

Gauge& MetricsRegistry::gauge(const std::string& name, const std::string& help, const MetricLabels& labels) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& slot = family(name, Kind::GAUGE, help).gauges[renderLabels(labels)];
    if (!slot) slot = std::make_unique<Gauge>();
    return *slot;
}

Histogram& MetricsRegistry::histogram(const std::string& name, const std::string& help,
                                      std::vector<double> bounds, const MetricLabels& labels) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& slot = family(name, Kind::HISTOGRAM, help).histograms[renderLabels(labels)];
    // `bounds` counts only on first registration; an existing histogram keeps its own.
    if (!slot) slot = std::make_unique<Histogram>(std::move(bounds));
    return *slot;
}

std::string MetricsRegistry::render() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string out;
    for (const auto& [name, f] : m_families) {
        // Indexed by Kind, so the order must follow the enum.
        static const char* const kinds[] = {"counter", "gauge", "histogram"};
        out += "# HELP " + name + " " + f.help + "\n";
        out += "# TYPE " + name + " " + kinds[static_cast<int>(f.kind)] + "\n";
        for (const auto& [labels, c] : f.counters)
            out += name + labels + " " + std::to_string(c->value()) + "\n";
        for (const auto& [labels, g] : f.gauges)
            out += name + labels + " " + std::to_string(g->value()) + "\n";
        for (const auto& [labels, h] : f.histograms) {
            // One copy of the counts feeds the buckets and _count, so _count equals the +Inf
            // bucket even while other threads observe. The sum is read separately and may be
            // slightly ahead.
            auto cum = h->cumulative();
            for (size_t i = 0; i < h->bounds().size(); ++i)
                out += name + "_bucket" + withLabel(labels, "le=\"" + formatNumber(h->bounds()[i]) + "\"") +
                       " " + std::to_string(cum[i]) + "\n";
            out +=
                name + "_bucket" + withLabel(labels, "le=\"+Inf\"") + " " + std::to_string(cum.back()) + "\n";
            out += name + "_sum" + labels + " " + formatNumber(h->sum()) + "\n";
            out += name + "_count" + labels + " " + std::to_string(cum.back()) + "\n";
        }
    }
    return out;
}

}  // namespace mossbell::server
