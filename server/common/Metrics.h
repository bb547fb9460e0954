#pragma once
// A small Prometheus registry: services add counters, gauges and histograms (optionally with
// labels) once at start-up, keep the returned references, and update them from any thread
// without locks. render() writes the text exposition format for /metrics.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace mossbell::server {

using MetricLabels = std::vector<std::pair<std::string, std::string>>;

class Counter {
public:
    void inc(uint64_t n = 1) { m_value.fetch_add(n, std::memory_order_relaxed); }
    uint64_t value() const { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_value{0};
};

class Gauge {
public:
    void set(int64_t v) { m_value.store(v, std::memory_order_relaxed); }
    void add(int64_t d) { m_value.fetch_add(d, std::memory_order_relaxed); }
    int64_t value() const { return m_value.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> m_value{0};
};

class Histogram {
public:
    // Upper bounds, ascending; +Inf is implied.
    explicit Histogram(std::vector<double> bounds);
    void observe(double v);
    const std::vector<double>& bounds() const { return m_bounds; }
    // Cumulative counts per bound, then the total count, and the sum.
    std::vector<uint64_t> cumulative() const;
    double sum() const { return m_sum.load(std::memory_order_relaxed); }

private:
    std::vector<double> m_bounds;
    std::unique_ptr<std::atomic<uint64_t>[]> m_counts;  // one per bound plus +Inf
    std::atomic<double> m_sum{0};
};

// Latency buckets in seconds, from 50 µs to 10 s.
std::vector<double> latencyBuckets();

class MetricsRegistry {
public:
    // The same name and labels return the same metric; a name keeps the kind and help it was
    // first registered with.
    Counter& counter(const std::string& name, const std::string& help, const MetricLabels& labels = {});
    Gauge& gauge(const std::string& name, const std::string& help, const MetricLabels& labels = {});
    Histogram& histogram(const std::string& name, const std::string& help, std::vector<double> bounds,
                         const MetricLabels& labels = {});

    std::string render() const;

private:
    enum class Kind { COUNTER, GAUGE, HISTOGRAM };
    struct Family {
        Kind kind;
        std::string help;
        std::map<std::string, std::unique_ptr<Counter>> counters;  // by rendered label set
        std::map<std::string, std::unique_ptr<Gauge>> gauges;
        std::map<std::string, std::unique_ptr<Histogram>> histograms;
    };
    Family& family(const std::string& name, Kind kind, const std::string& help);

    mutable std::mutex m_mutex;
    std::map<std::string, Family> m_families;
};

// `{a="x",b="y"}` with values escaped; empty for no labels.
std::string renderLabels(const MetricLabels& labels);

}  // namespace mossbell::server
