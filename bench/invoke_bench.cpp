// The cost of a method call by number: a hit on the object's own class, a hit
// two levels up, a miss through three levels, beside a C++ virtual call.
#include <benchmark/benchmark.h>

#include <string>

#include "common/class_define.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"

namespace qor {
namespace {

// Does no work beyond returning its count, like Derived::call, so the timings show the cost of the
// dispatch.
Status count_call(void*, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  return count;
}

// Each class answers one number of its own, so the number chosen decides the level at which the
// search ends.
constexpr MethodSpec kGrand[] = {{10, &count_call}};
constexpr MethodSpec kParent[] = {{20, &count_call}};
constexpr MethodSpec kChild[] = {{30, &count_call}};

Status provide(void*, int32_t flag, ClassRequest** cell) {
  if (flag == 0) return ST_OK;
  ClassRequest* r = *cell;
  const std::string name(r->class_text, r->class_length);
  // The third name is the parent: C leads to P, P to G, and G to RPX.RPX.
  if (name == "G") return class_define(r, {"BENCH", "G", "RPX.RPX", "QORBENCH", kGrand, 1});
  if (name == "P") return class_define(r, {"BENCH", "P", "BENCH.G", "QORBENCH", kParent, 1});
  if (name == "C") return class_define(r, {"BENCH", "C", "BENCH.P", "QORBENCH", kChild, 1});
  return ST_UNKNOWN_CLASS;
}

void* object() {
  // Runs once, on the first call. The provider must be registered before object_new asks for class
  // C, which only it defines.
  static void* obj = [] {
    host::host_start();
    host::class_provider_add(&provide, nullptr, "bench");
    void* o = nullptr;
    host::object_new("BENCH", "C", &o);
    return o;
  }();
  return obj;
}

void invoke(benchmark::State& state, int32_t number) {
  // Fetched before the loop, so starting the host and defining the classes are not timed.
  void* obj = object();
  ArgRecord rec = arg_int(0, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(invoke_method(obj, nullptr, number, 1, &rec));
  }
}
void BM_InvokeHitLevel0(benchmark::State& s) {
  invoke(s, 30);
}
void BM_InvokeHitLevel2(benchmark::State& s) {
  invoke(s, 10);
}
void BM_InvokeMiss(benchmark::State& s) {
  // None of the three classes has 99, so the lookup passes through them all.
  invoke(s, 99);
}
BENCHMARK(BM_InvokeHitLevel0);
BENCHMARK(BM_InvokeHitLevel2);
BENCHMARK(BM_InvokeMiss);

struct Base {
  virtual ~Base() = default;
  virtual int call(int count, ArgRecord* args) = 0;
};
struct Derived final : Base {
  int call(int count, ArgRecord*) override { return count; }
};
void BM_VirtualCall(benchmark::State& state) {
  Derived d;
  Base* b = &d;
  // Hides from the compiler what b points to; otherwise it could see the Derived object and
  // replace the virtual call with a direct one.
  benchmark::DoNotOptimize(b);
  ArgRecord rec = arg_int(0, 0);
  for (auto _ : state) benchmark::DoNotOptimize(b->call(1, &rec));
}
BENCHMARK(BM_VirtualCall);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
