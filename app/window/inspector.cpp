/*
 * Draws the inspector window and applies its edits straight to the live engine objects. draw()
 * lays out the controls, then objectTree(), which sets selected_, then objectPanel(), which shows
 * that object in the same frame, and last the log tail. Field values go through fieldWidget(),
 * which only reports an edit; objectPanel() does the writing. The time scale is the exception: it
 * waits in timeScale_ until takeTimeScale() collects it.
 */
#include "app/window/inspector.h"

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/log.h"

#include <imgui.h>

#include <cstring>
#include <functional>

namespace mp {

namespace {

/// One reflected field as a widget; returns the new value when the player changed it.
std::optional<Value> fieldWidget(const FieldInfo& f, const Value& v, bool editable) {
  // Pushes and pops must balance on every path, so the cases below break out of the switch rather
  // than return.
  ImGui::PushID(f.name.c_str());
  std::optional<Value> out;
  if (!editable) ImGui::BeginDisabled();
  switch (v.kind()) {
    case Value::Kind::Bool: {
      bool b = v.asBool();
      if (ImGui::Checkbox(f.name.c_str(), &b)) out = Value::boolean(b);
      break;
    }
    case Value::Kind::Int: {
      int i = static_cast<int>(v.asInt());
      if (ImGui::InputInt(f.name.c_str(), &i)) out = Value::integer(i);
      break;
    }
    case Value::Kind::Float: {
      float x = static_cast<float>(v.asNumber());
      if (ImGui::DragFloat(f.name.c_str(), &x, 0.05f)) out = Value::number(x);
      break;
    }
    case Value::Kind::Enum: {
      const EnumDesc* e = v.enumType();
      std::string now = e ? e->nameOf(v.asInt()) : v.toString();
      if (e && ImGui::BeginCombo(f.name.c_str(), now.c_str())) {
        for (auto& [name, num] : e->values())
          if (ImGui::Selectable(name.c_str(), num == v.asInt())) out = Value::enumeration(e, num);
        ImGui::EndCombo();
      }
      break;
    }
    case Value::Kind::Text: {
      char buf[512];
      std::strncpy(buf, v.asText().c_str(), sizeof buf - 1);
      // strncpy writes no terminator when the text has 511 bytes or more, so the last byte is set
      // by hand.
      buf[sizeof buf - 1] = 0;
      // With this flag the edit is reported on Enter only, so half-typed text never reaches the
      // field. ImGui keeps its own copy while the box is active, which is why refilling buf each
      // frame does not undo the typing.
      if (ImGui::InputText(f.name.c_str(), buf, sizeof buf, ImGuiInputTextFlags_EnterReturnsTrue))
        out = Value::text(buf);
      break;
    }
    case Value::Kind::Vector: {
      Vec3 x = v.asVector();
      // ImGui reads and writes three floats from this address, so x, y and z must lie next to each
      // other in Vec3. The colour case below relies on the same for r, g, b and a.
      if (ImGui::DragFloat3(f.name.c_str(), &x.x, 0.05f)) out = Value::vector(x);
      break;
    }
    case Value::Kind::Color: {
      Color c = v.asColor();
      if (ImGui::ColorEdit4(f.name.c_str(), &c.r)) out = Value::color(c);
      break;
    }
    default:
      // Kinds without an editor are shown as text and never return a value.
      ImGui::Text("%s: %s", f.name.c_str(), v.toString().c_str());
  }
  if (!editable) ImGui::EndDisabled();
  ImGui::PopID();
  return out;
}

}  // namespace

void Inspector::draw(double frameSeconds, size_t objectsDrawn) {
  if (!open) return;
  Engine& e = Engine::current();
  ImGui::SetNextWindowSize({560, 700}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos({10, 10}, ImGuiCond_FirstUseEver);
  if (!ImGui::Begin("Inspector (F1)", &open)) {
    // ImGui wants End() even when Begin() returns false, as it does for a collapsed window.
    ImGui::End();
    return;
  }
  ImGui::Text("%s  frame %lld  %.1f ms  %zu drawn", e.activeScene() ? e.activeScene()->name().c_str() : "-",
              static_cast<long long>(e.frameCount()), frameSeconds * 1000, objectsDrawn);
  float scale = static_cast<float>(e.timeScale());
  // Stored instead of applied, so the slider stays usable while recording. Until the new scale has
  // been fed, the slider shows the engine's current one.
  if (ImGui::SliderFloat("time scale", &scale, 0, 4)) timeScale_ = scale;
  // The game reads the quality level too (the settings panel logs it), so it is no recording's
  // input: read-only while recording, like the fields.
  int q = Quality::level();
  if (readOnly) ImGui::BeginDisabled();
  if (ImGui::SliderInt("quality", &q, 0, 5, Quality::name(q))) Quality::setLevel(q);
  if (readOnly) {
    ImGui::EndDisabled();
    ImGui::TextDisabled("recording: quality and fields are read-only");
  }

  ImGui::Checkbox("debug drawing (F2)", &debugDraw);
  // Tested after the checkbox above, which may flip debugDraw; this test and the one before
  // EndDisabled() therefore agree and the calls stay paired.
  if (!debugDraw) ImGui::BeginDisabled();
  ImGui::SameLine();
  ImGui::Checkbox("components", &debugLayers.components);
  ImGui::SameLine();
  ImGui::Checkbox("colliders", &debugLayers.colliders);
  ImGui::SameLine();
  ImGui::Checkbox("triggers", &debugLayers.triggers);
  ImGui::SameLine();
  ImGui::Checkbox("nav mesh", &debugLayers.navMesh);
  ImGui::SameLine();
  ImGui::Checkbox("paths", &debugLayers.agentPaths);
  if (!debugDraw) ImGui::EndDisabled();

  if (ImGui::BeginTable("split", 2, ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersInnerV, {0, 400})) {
    ImGui::TableNextColumn();
    ImGui::BeginChild("tree");
    objectTree();
    ImGui::EndChild();
    ImGui::TableNextColumn();
    ImGui::BeginChild("object");
    objectPanel();
    ImGui::EndChild();
    ImGui::EndTable();
  }
  ImGui::Separator();
  ImGui::BeginChild("log");
  const auto& lines = Log::captured();
  // Shows the last 40 lines: 100 lines start at 60, and 10 lines start at 0. The size is compared
  // first because the unsigned subtraction would wrap on a short log.
  for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) {
    const LogLine& l = lines[i];
    ImVec4 col = l.level == LogLevel::Error ? ImVec4(1, 0.4f, 0.4f, 1)
                 : l.level == LogLevel::Warning ? ImVec4(1, 0.85f, 0.3f, 1)
                                                : ImVec4(0.85f, 0.85f, 0.85f, 1);
    ImGui::TextColored(col, "%lld  %s", static_cast<long long>(l.frame), l.text.c_str());
  }
  // Follows new lines only when the view is already at the bottom, so scrolling up to read is not
  // disturbed.
  if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1);
  ImGui::EndChild();
  ImGui::End();
}

void Inspector::objectTree() {
  Engine& e = Engine::current();
  // A std::function, because the lambda has to call itself for the children.
  std::function<void(GameObject&)> node = [&](GameObject& g) {
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (g.transform().childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (g.handle() == selected_) flags |= ImGuiTreeNodeFlags_Selected;
    if (!g.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // The handle's index serves as the ImGui id, so siblings with the same name keep separate open
    // states. The name goes through "%s", so a percent sign in it is printed as it is.
    bool opened = ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<uintptr_t>(g.handle().index)), flags, "%s",
                                    g.name().c_str());
    if (!g.activeInHierarchy()) ImGui::PopStyleColor();
    // A click on the arrow only opens or closes the node; a click elsewhere on the row selects it.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = g.handle();
    if (opened) {
      for (Transform* t : g.transform().children()) node(t->gameObject());
      ImGui::TreePop();
    }
  };
  auto scene = [&](const Scene& s) {
    if (ImGui::TreeNodeEx(s.name().c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      for (GameObject* r : s.roots())
        if (r) node(*r);  // null: a root already gone from a scene being unloaded
      ImGui::TreePop();
    }
  };
  for (auto& s : e.scenes()) scene(*s);
  // The survivors are drawn as one more scene after the loaded ones.
  scene(e.survivors());
}

// The handle is looked up on each call and no pointer is kept between frames. The cast also gives
// null when the handle leads to something other than a GameObject.
GameObject* Inspector::selected() const { return dynamic_cast<GameObject*>(HandleTable::lookup(selected_)); }

void Inspector::objectPanel() {
  auto* g = dynamic_cast<GameObject*>(HandleTable::lookup(selected_));
  if (!g) {
    ImGui::TextDisabled("select an object");
    return;
  }
  bool editable = !readOnly;
  ImGui::Text("%s", g->path().c_str());
  ImGui::Text("tag %s  layer %d", g->tag().c_str(), g->layer());
  if (!editable) ImGui::BeginDisabled();
  bool active = g->activeSelf();
  if (ImGui::Checkbox("active", &active)) g->setActive(active);
  // These are copies; a setter runs only when its own widget reports a change, so merely viewing
  // an object writes nothing back to its transform.
  Vec3 p = g->transform().localPosition(), r = g->transform().localEulerAngles(), s = g->transform().localScale();
  if (ImGui::DragFloat3("position", &p.x, 0.05f)) g->transform().setLocalPosition(p);
  if (ImGui::DragFloat3("rotation", &r.x, 0.5f)) g->transform().setLocalEulerAngles(r);
  if (ImGui::DragFloat3("scale", &s.x, 0.02f)) g->transform().setLocalScale(s);
  if (!editable) ImGui::EndDisabled();
  int n = 0;
  for (auto& c : g->components()) {
    // Two components of the same type share header and field labels; the position in the list
    // keeps their widget ids apart.
    ImGui::PushID(n++);
    if (ImGui::CollapsingHeader(c->type().name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      for (const FieldInfo* f : c->type().allFields()) {
        // A field with neither an address nor a setter stays greyed out even when editing is
        // allowed.
        bool writable = editable && (f->address || f->setter);
        if (auto v = fieldWidget(*f, f->get(c.get()), writable)) {
          // An empty string means success. A refused value is only logged, and the widget reads
          // the field again next frame.
          std::string err = f->set(c.get(), *v);
          if (!err.empty()) Log::warning("inspector: " + f->name + ": " + err);
        }
      }
    }
    ImGui::PopID();
  }
}

}  // namespace mp
