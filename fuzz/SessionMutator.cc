/*
 * Mutates a parsed page session step by step instead of byte by byte, and every random choice
 * comes from one minstd_rand whose seed is first spread by a seed sequence. Mutate picks one of
 * nine edits by weight, and CrossOver splices two sessions and then calls Mutate once, so both
 * leave at most kMaxSteps steps. New steps are copied from a table of whole steps parsed once from
 * embedded JSON, with their local uid rewritten to the session's own. Replacement values come from
 * a short list built for each session around that same uid and the camera it unplugs.
 */
#include "SessionMutator.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fuzz {

namespace {

// The uid that the telling steps use for the local user. AdoptOwnUid swaps it for the session's
// uid, and OwnUid falls back to it when no step names one.
constexpr int64_t kDefaultOwnUid = 1001;

// Steps a page or its room often takes, each one a whole step as a seed
// writes it; the local user is 1001 and becomes the session's own.
const char* const kTellingSteps = R"({"engine": "2", "steps": [
  {"post": "engine", "message": {"command": "preview", "uid": 1001, "isTeacher": 1, "cameraDeviceId": "camera-1", "microphoneDeviceId": "microphone-1", "speakerDeviceId": "41"}},
  {"post": "engine", "message": {"command": "preview", "uid": 1001, "isGuest": 1, "cameraDeviceId": "camera-1", "microphoneDeviceId": "microphone-1", "speakerDeviceId": "41"}},
  {"post": "engine", "message": {"command": "joinChannel", "uId": 1001, "cId": "room-1", "cKey": "key"}},
  {"post": "engine", "message": {"command": "leaveChannel"}},
  {"post": "engine", "message": {"command": "muteLocalAudioStream", "isMute": 1}},
  {"post": "engine", "message": {"command": "muteLocalAudioStream", "isMute": 0}},
  {"post": "engine", "message": {"command": "msg_w2n_set_video_enable", "streamMark": "Cam", "enable": false}},
  {"post": "engine", "message": {"command": "msg_w2n_set_video_enable", "streamMark": "Cam", "enable": true}},
  {"post": "engine", "message": {"command": "msg_w2n_set_video_enable", "streamMark": "Rec", "enable": true}},
  {"post": "engine", "message": {"command": "msg_w2n_set_video_enable", "streamMark": "Rec", "enable": false, "noComfirm": true}},
  {"post": "engine", "message": {"command": "msg_w2n_set_recConfig", "h": 360, "fps": 10}},
  {"post": "engine", "message": {"command": "changeRole", "uid": 1001, "roleType": 1, "enableVideo": 1, "enableCameraMask": false}},
  {"post": "engine", "message": {"command": "changeRole", "uid": 1001, "roleType": 1, "enableVideo": 1, "enableCameraMask": true}},
  {"post": "engine", "message": {"command": "changeRole", "uid": 1001, "roleType": 2, "enableVideo": 0}},
  {"post": "engine", "message": {"command": "previewRemote", "uid": 2002, "streamMark": "Cam"}},
  {"post": "engine", "message": {"command": "previewRemote", "uid": 1001, "streamMark": "Cam"}},
  {"post": "engine", "message": {"command": "deviceChanged", "currentCameraDeviceId": "camera-2", "currentMicrophoneDeviceId": "microphone-1", "currentSpeakerDeviceId": "41"}},
  {"post": "engine", "message": {"command": "getDeviceList"}},
  {"sim": "remote_join", "uid": 2002, "stream": "Cam", "width": 48, "height": 32},
  {"sim": "remote_join", "uid": 3003, "stream": "Rec", "width": 48, "height": 32},
  {"sim": "remote_leave", "uid": 2002},
  {"sim": "connection", "state": "lost"},
  {"sim": "connection", "state": "rejoin"},
  {"sim": "connection", "state": "lost", "report_after_ms": 1000},
  {"sim": "connection", "state": "rejoin", "report_after_ms": 1000},
  {"sim": "device_unplug", "kind": "camera", "id": "camera-1"},
  {"sim": "device_plug", "kind": "camera", "id": "camera-2"},
  {"sim": "device_unplug", "kind": "microphone", "id": "microphone-1"},
  {"sim": "authorization", "media": "video", "status": 2},
  {"sim": "authorization", "media": "video", "status": 3},
  {"sim": "authorization", "media": "audio", "status": 2},
  {"embed": [["type", "application/x-rtc-video"], ["uid", "1001"], ["stream", "Cam"]], "as": "me"},
  {"embed": [["type", "application/x-rtc-video"], ["uid", "2002"], ["stream", "Cam"]], "as": "other"},
  {"embed": [["type", "application/x-rtc-engine"], ["enginetype", "2"]], "as": "engine_again"},
  {"view": "me", "width": 64, "height": 48},
  {"remove": "me"},
  {"advance_ms": 100},
  {"advance_ms": 1000}
]})";

// Parsed once, on first use, through the same SessionFromJson that reads seed files, so each entry
// is a step exactly as a seed would hold it.
const std::vector<Step>& TellingSteps() {
  static const std::vector<Step> steps = SessionFromJson(nlohmann::ordered_json::parse(kTellingSteps)).steps;
  return steps;
}

// Builders of leaf values for TellingValues. Of sets only the kind and leaves every payload field
// at its default.
Value Int(int64_t n) {
  Value v;
  v.kind = Value::Kind::kInt;
  v.integer = n;
  return v;
}
Value Text(std::string text) {
  Value v;
  v.kind = Value::Kind::kText;
  v.text = std::move(text);
  return v;
}
Value Real(double d) {
  Value v;
  v.kind = Value::Kind::kDouble;
  v.real = d;
  return v;
}
Value Flag(bool flag) {
  Value v;
  v.kind = Value::Kind::kBool;
  v.flag = flag;
  return v;
}
Value Of(Value::Kind kind) {
  Value v;
  v.kind = kind;
  return v;
}

// Linear search in entry order that returns the first match, so with duplicate keys the earlier
// entry wins. It returns nullptr when the key is absent or the value has no entries.
const Value* Find(const Value& dictionary, const char* key) {
  for (const auto& entry : dictionary.entries) {
    if (entry.key == key) return &entry.value;
  }
  return nullptr;
}

// The user the page previews or joins as.
int64_t OwnUid(const Session& session) {
  // Stops at the first command step that carries an integer uid: joinChannel and joinChannelSilent
  // spell the key uId, while preview and changeRole spell it uid. Post steps and text uids are
  // skipped, so a session whose only join has uId "7" as text still yields 1001.
  for (const Step& step : session.steps) {
    if (step.kind != Step::Kind::kCommand) continue;
    const bool join = step.name == "joinChannel" || step.name == "joinChannelSilent";
    if (!join && step.name != "preview" && step.name != "changeRole") continue;
    const Value* uid = Find(step.value, join ? "uId" : "uid");
    if (uid && uid->kind == Value::Kind::kInt) return uid->integer;
  }
  return kDefaultOwnUid;
}

// A camera the session unplugs, or one that may be.
std::string UnpluggedCamera(const Session& session) {
  // The first device_unplug step with a text id wins, whatever its kind, so a microphone id can be
  // returned too. With no such step, the camera that the telling steps unplug is used.
  for (const Step& step : session.steps) {
    if (step.kind != Step::Kind::kSim || step.name != "device_unplug") continue;
    if (const Value* id = Find(step.value, "id"); id && id->kind == Value::Kind::kText) return id->text;
  }
  return "camera-1";
}

// Rebuilt on each ReplaceValue call because the first two entries and the unplugged camera depend
// on the session. The powers of two sit at and just past the int32 edges. The Text entries here
// are also the only pool for embed attributes.
std::vector<Value> TellingValues(const Session& session) {
  const int64_t own = OwnUid(session);
  return {Int(own),
          Text(std::to_string(own)),
          Int(-1),
          Int(0),
          Int(1),
          Int(2),
          Int(int64_t{1} << 31),
          Int((int64_t{1} << 31) - 1),
          Int(-(int64_t{1} << 31)),
          Int(int64_t{1} << 32),
          Real(1.9),
          Real(-0.5),
          Text(""),
          Text("Zz"),
          Text("Cam"),
          Text("Rec"),
          Text(UnpluggedCamera(session)),
          Flag(true),
          Flag(false),
          Of(Value::Kind::kNull),
          Of(Value::Kind::kUndefined)};
}

// Collects pointers to every non-container value, depth first in entry order. An empty dictionary
// or array contributes nothing. The pointers stay valid only while no container above them is
// resized.
void Leaves(Value& value, std::vector<Value*>& out) {
  if (value.kind == Value::Kind::kDictionary) {
    for (auto& entry : value.entries) Leaves(entry.value, out);
  } else if (value.kind == Value::Kind::kArray) {
    for (Value& element : value.elements) Leaves(element, out);
  } else {
    out.push_back(&value);
  }
}

// The local user of the telling steps becomes the session's.
void AdoptOwnUid(Step& step, int64_t own) {
  // Any integer leaf equal to kDefaultOwnUid changes, whatever its key, while attribute uids are
  // compared as text. With an own uid of 7, joinChannel's uId 1001 becomes 7 and an embed's uid
  // "1001" becomes "7"; 2002 is left as it is.
  std::vector<Value*> leaves;
  Leaves(step.value, leaves);
  for (Value* leaf : leaves) {
    if (leaf->kind == Value::Kind::kInt && leaf->integer == kDefaultOwnUid) leaf->integer = own;
  }
  for (auto& [name, text] : step.attributes) {
    if (name == "uid" && text == std::to_string(kDefaultOwnUid)) text = std::to_string(own);
  }
}

// minstd_rand seeded with a small number draws small numbers first, so
// that every seed up to thousands would pick the same first mutation; a
// seed sequence spreads the seed's bits over the whole state.
std::minstd_rand Mixed(uint32_t seed) {
  std::seed_seq sequence{seed};
  return std::minstd_rand(sequence);
}

}  // namespace

SessionMutator::SessionMutator(uint32_t seed) : random_(Mixed(seed)) {}

// Weights out of 12: insertion gets 4, value replacement 2, and the other six edits 1 each. The
// default branch is reached only by 11.
void SessionMutator::Mutate(Session& session) {
  // Most faults need a step the session lacks: those come most often.
  switch (Below(12)) {
    case 0:
    case 1:
    case 2:
    case 3: InsertTellingSteps(session); break;
    case 4: CopyStep(session); break;
    case 5: DeleteSteps(session); break;
    case 6: RepeatSteps(session); break;
    case 7: SwapSteps(session); break;
    case 8:
    case 9: ReplaceValue(session); break;
    case 10: ChangeElement(session); break;
    default: ChangeEngineOrTeardown(session); break;
  }
  // The cut drops steps from the end, so an insertion near the end of a full session can be
  // undone.
  if (session.steps.size() > kMaxSteps) session.steps.resize(kMaxSteps);
}

void SessionMutator::InsertTellingSteps(Session& session) {
  // One to three table steps, each inserted at its own random place.
  for (size_t n = 1 + Below(3); n > 0; --n) InsertTellingStep(session);
}

// The table step is copied before AdoptOwnUid, so the shared table keeps 1001. The index ranges
// over size+1 places, so an empty session gets the step at 0 and any session may get it appended.
void SessionMutator::InsertTellingStep(Session& session) {
  const std::vector<Step>& table = TellingSteps();
  Step step = table[Below(table.size())];
  AdoptOwnUid(step, OwnUid(session));
  // A step on a video element names one by creation order; any will do.
  if (step.kind == Step::Kind::kView || step.kind == Step::Kind::kRemove) step.element = static_cast<uint8_t>(Below(8));
  session.steps.insert(session.steps.begin() + static_cast<std::ptrdiff_t>(Below(session.steps.size() + 1)), step);
}

void SessionMutator::CopyStep(Session& session) {
  // An empty session falls back to inserting a table step, so the mutation still changes
  // something. The step is held by value because the insert may reallocate the vector.
  if (session.steps.empty()) return InsertTellingStep(session);
  const Step step = session.steps[Below(session.steps.size())];
  session.steps.insert(session.steps.begin() + static_cast<std::ptrdiff_t>(Below(session.steps.size() + 1)), step);
}

void SessionMutator::DeleteSteps(Session& session) {
  if (session.steps.empty()) return;
  // Usually one step is deleted; one time in four, count is 1 + Below(k) with k = min(8, size -
  // first), which never reaches past the end. With 10 steps and first = 7, k is 3, so count is 1
  // to 3.
  const size_t first = Below(session.steps.size());
  const size_t count = 1 + (OneIn(4) ? Below(std::min<size_t>(8, session.steps.size() - first)) : 0);
  const auto begin = session.steps.begin() + static_cast<std::ptrdiff_t>(first);
  session.steps.erase(begin, begin + static_cast<std::ptrdiff_t>(count));
}

void SessionMutator::RepeatSteps(Session& session) {
  if (session.steps.empty()) return;
  const size_t first = Below(session.steps.size());
  // The run is copied into its own vector before the insert, because inserting a range of the same
  // vector would read through invalidated iterators. The copy goes right after the run, so with A
  // B C, first 1 and count 2 the result is A B C B C.
  const size_t count = 1 + Below(std::min<size_t>(6, session.steps.size() - first));
  const auto begin = session.steps.begin() + static_cast<std::ptrdiff_t>(first);
  const std::vector<Step> run(begin, begin + static_cast<std::ptrdiff_t>(count));
  session.steps.insert(begin + static_cast<std::ptrdiff_t>(count), run.begin(), run.end());
}

void SessionMutator::SwapSteps(Session& session) {
  if (session.steps.size() < 2) return;
  // b can equal a, and when a is the last step its neighbour wraps to the first; a swap of equal
  // steps leaves the session unchanged.
  const size_t a = Below(session.steps.size());
  // Mostly neighbours: an order a page could easily have taken.
  const size_t b = OneIn(2) ? (a + 1) % session.steps.size() : Below(session.steps.size());
  std::swap(session.steps[a], session.steps[b]);
}

// Only steps that carry a value or attributes are candidates, and with none a table step is
// inserted instead. An embed gets one attribute's text replaced, and other steps get one leaf
// replaced.
void SessionMutator::ReplaceValue(Session& session) {
  std::vector<Step*> candidates;
  for (Step& step : session.steps) {
    if (step.kind == Step::Kind::kCommand || step.kind == Step::Kind::kPost || step.kind == Step::Kind::kSim ||
        step.kind == Step::Kind::kEmbed) {
      candidates.push_back(&step);
    }
  }
  if (candidates.empty()) return InsertTellingStep(session);
  Step& step = *candidates[Below(candidates.size())];
  const std::vector<Value> values = TellingValues(session);
  if (step.kind == Step::Kind::kEmbed) {
    if (step.attributes.empty()) return;
    // texts is never empty, because TellingValues always holds several Text entries.
    std::string& text = step.attributes[Below(step.attributes.size())].second;
    std::vector<std::string> texts;
    for (const Value& value : values) {
      if (value.kind == Value::Kind::kText) texts.push_back(value.text);
    }
    text = texts[Below(texts.size())];
    return;
  }
  std::vector<Value*> leaves;
  Leaves(step.value, leaves);
  // A value made only of empty containers stays unchanged.
  if (leaves.empty()) return;
  Value& leaf = *leaves[Below(leaves.size())];
  // Mostly a value of the same kind: what a page gets wrong by a little.
  std::vector<const Value*> same;
  for (const Value& value : values) {
    if (value.kind == leaf.kind) same.push_back(&value);
  }
  // Two times in three the leaf takes a value of its own kind when one exists; otherwise it takes
  // any value, which may change its kind. An integer leaf draws among the 9 Int entries, while a
  // kObject leaf has no match and always takes a random value.
  leaf = !same.empty() && !OneIn(3) ? *same[Below(same.size())] : values[Below(values.size())];
}

// Only commands, posts, views, removes and lost contexts address an element. Without any of them,
// steps are repeated instead.
void SessionMutator::ChangeElement(Session& session) {
  std::vector<Step*> candidates;
  for (Step& step : session.steps) {
    if (step.kind != Step::Kind::kSim && step.kind != Step::Kind::kEmbed && step.kind != Step::Kind::kAdvance) {
      candidates.push_back(&step);
    }
  }
  if (candidates.empty()) return RepeatSteps(session);
  candidates[Below(candidates.size())]->element = static_cast<uint8_t>(Below(8));
}

// One time in three the teardown becomes one of the first three enumerators, by cast; otherwise
// the engine type becomes one of four texts, each equally likely.
void SessionMutator::ChangeEngineOrTeardown(Session& session) {
  if (OneIn(3)) {
    session.teardown = static_cast<Teardown>(Below(3));
    return;
  }
  static constexpr std::array<const char*, 4> kEngineTypes = {"0", "2", "1", ""};
  session.engine_type = kEngineTypes[Below(kEngineTypes.size())];
}

// Head and tail keeps a prefix of into, which may be empty or all of it, and appends from's steps
// from first onward; otherwise 1 to min(12, remaining) of from's steps go in at a random place.
// With into of 5 steps, from of 4 and first 2, the result might be 3 of into's steps followed by
// from's last 2.
Session SessionMutator::CrossOver(const Session& into, const Session& from) {
  Session result = into;
  if (from.steps.empty()) return result;
  const size_t first = Below(from.steps.size());
  const auto from_begin = from.steps.begin() + static_cast<std::ptrdiff_t>(first);
  if (OneIn(2)) {
    // Head and tail.
    result.steps.resize(Below(result.steps.size() + 1));
    result.steps.insert(result.steps.end(), from_begin, from.steps.end());
  } else {
    const size_t count = 1 + Below(std::min<size_t>(12, from.steps.size() - first));
    result.steps.insert(result.steps.begin() + static_cast<std::ptrdiff_t>(Below(result.steps.size() + 1)),
                        from_begin, from_begin + static_cast<std::ptrdiff_t>(count));
  }
  // A splice alone never brings a step neither session has.
  Mutate(result);
  return result;
}

}  // namespace fuzz
