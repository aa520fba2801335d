/*
 * Builds the engine adapter for a page's engine type and initialises it with the engine element.
 * An adapter whose initialisation fails is dropped, and null is returned. A maker installed for
 * tests replaces the choice by type.
 */
#include "PPApiRTCEngineFactory.h"

#include "Foundation/RunLoop.h"
#include "VideoEngineAgora.h"
#include "VideoEngineZelt.h"

namespace {

// Type 2 picks the Zelt adapter; every other type, unknown ones included, gets the Agora adapter.
constexpr int64_t kZeltEngineType = 2;

PPApiRTCEngineFactory::AdapterMaker& TestMaker() {
  static PPApiRTCEngineFactory::AdapterMaker maker;
  return maker;
}

}  // namespace

std::shared_ptr<PPApiRTCEngineInterface> PPApiRTCEngineFactory::MakeAdapter(int64_t type) {
  if (type == kZeltEngineType) return std::make_shared<VideoEngineZelt>();
  return std::make_shared<VideoEngineAgora>();
}

std::shared_ptr<PPApiRTCEngineInterface> PPApiRTCEngineFactory::createRTCEngineWithRTCInstance(
    PPApiRTCInstanceInterface* rtcInstance, int64_t type) {
  // An empty maker, the default, falls through to MakeAdapter. A maker that returns null makes the
  // whole call return null.
  std::shared_ptr<PPApiRTCEngineInterface> adapter = TestMaker() ? TestMaker()(type) : MakeAdapter(type);
  if (!adapter || !adapter->initWithRTCInstance(rtcInstance)) return nullptr;
  return adapter;
}

void PPApiRTCEngineFactory::doOSMainRunLoop() { ns::RunLoop::current().runOnce(); }

void PPApiRTCEngineFactory::SetAdapterMakerForTesting(AdapterMaker maker) { TestMaker() = std::move(maker); }
