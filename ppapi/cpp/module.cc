// The plug-in's module glue: the exported entry points and the browser's
// calls into elements. Unlike the stock glue, element creation hands the
// module the element's attributes, and the module may dispose of an element
// itself (DestroyInstance answering 0), in which case the glue must not
// delete it.

#include "ppapi/cpp/module.h"

#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppp.h"
#include "ppapi/c/ppp_input_event.h"
#include "ppapi/c/ppp_instance.h"
#include "ppapi/c/ppp_messaging.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/var.h"
#include "ppapi/cpp/view.h"

namespace pp {

namespace {

// Set by PPP_InitializeModule, cleared by PPP_ShutdownModule; main thread.
Module* g_module_singleton = nullptr;

// Null before initialisation, after shutdown, or for an element that was never registered or has
// already been destroyed.
Instance* FindInstance(PP_Instance pp_instance) {
  return g_module_singleton ? g_module_singleton->InstanceForPPInstance(pp_instance) : nullptr;
}

PP_Bool Instance_DidCreate(PP_Instance pp_instance, uint32_t argc, const char* argn[], const char* argv[]) {
  // With no module, no element is made and creation answers false.
  if (!g_module_singleton) return PP_FALSE;
  Instance* instance = g_module_singleton->CreateInstance(pp_instance, argc, argn, argv);
  if (!instance) return PP_FALSE;
  // Registered before Init runs, so the other entry points can reach the element even when Init
  // answers false.
  g_module_singleton->current_instances_[pp_instance] = instance;
  // The same argc, argn and argv reach both CreateInstance and Init.
  return PP_FromBool(instance->Init(argc, argn, argv));
}

void Instance_DidDestroy(PP_Instance pp_instance) {
  if (!g_module_singleton) return;
  auto& instances = g_module_singleton->current_instances_;
  auto found = instances.find(pp_instance);
  if (found == instances.end()) return;
  Instance* instance = found->second;
  // Erased before DestroyInstance runs, so no entry point can find the element while it is being
  // disposed of.
  instances.erase(found);
  // Any nonzero answer, not only 1, makes the glue delete the element.
  if (g_module_singleton->DestroyInstance(instance) != 0) delete instance;
}

void Instance_DidChangeView(PP_Instance pp_instance, PP_Resource view) {
  if (Instance* instance = FindInstance(pp_instance)) instance->DidChangeView(View(view));
}

void Instance_DidChangeFocus(PP_Instance pp_instance, PP_Bool has_focus) {
  if (Instance* instance = FindInstance(pp_instance)) instance->DidChangeFocus(PP_ToBool(has_focus));
}

// An unknown element answers PP_FALSE without any element being called.
PP_Bool Instance_HandleDocumentLoad(PP_Instance pp_instance, PP_Resource url_loader) {
  Instance* instance = FindInstance(pp_instance);
  return PP_FromBool(instance && instance->HandleDocumentLoad(url_loader));
}

// The initialiser order must match the fields of PPP_Instance: create, destroy, view change, focus
// change, document load.
const PPP_Instance kInstanceInterface = {&Instance_DidCreate, &Instance_DidDestroy, &Instance_DidChangeView,
                                         &Instance_DidChangeFocus, &Instance_HandleDocumentLoad};

void Messaging_HandleMessage(PP_Instance pp_instance, PP_Var message) {
  if (Instance* instance = FindInstance(pp_instance)) instance->HandleMessage(Var(message));
}

const PPP_Messaging kMessagingInterface = {&Messaging_HandleMessage};

PP_Bool InputEvent_HandleInputEvent(PP_Instance pp_instance, PP_Resource event) {
  Instance* instance = FindInstance(pp_instance);
  // An unknown element reports the event as unhandled.
  return PP_FromBool(instance && instance->HandleInputEvent(InputEvent(event)));
}

const PPP_InputEvent kInputEventInterface = {&InputEvent_HandleInputEvent};

}  // namespace

}  // namespace pp

PP_EXTERN_C_BEGIN

__attribute__((visibility("default"))) int32_t PPP_InitializeModule(PP_Module module_id,
                                                                      PPB_GetInterface get_browser_interface) {
  // A null module from CreateModule fails loading before anything is published.
  pp::Module* module = pp::CreateModule();
  if (!module) return PP_ERROR_FAILED;
  // A module whose InternalInit fails is deleted here and never published, so the entry points
  // keep seeing no module.
  if (!module->InternalInit(module_id, get_browser_interface)) {
    delete module;
    return PP_ERROR_FAILED;
  }
  // Published only after a successful init, so the element callbacks never see a half-initialised
  // module.
  pp::g_module_singleton = module;
  return PP_OK;
}

__attribute__((visibility("default"))) void PPP_ShutdownModule() {
  delete pp::g_module_singleton;
  // Cleared so that calls arriving after shutdown find no module and do nothing.
  pp::g_module_singleton = nullptr;
}

__attribute__((visibility("default"))) const void* PPP_GetInterface(const char* interface_name) {
  // A null name answers null rather than building a string from it.
  if (!interface_name) return nullptr;
  const std::string name(interface_name);
  // The three interfaces the glue implements are served even before a module exists; any other
  // name is left to the module, or answered null without one.
  if (name == PPP_INSTANCE_INTERFACE) return &pp::kInstanceInterface;
  if (name == PPP_MESSAGING_INTERFACE) return &pp::kMessagingInterface;
  if (name == PPP_INPUT_EVENT_INTERFACE) return &pp::kInputEventInterface;
  return pp::g_module_singleton ? pp::g_module_singleton->GetPluginInterface(interface_name) : nullptr;
}

PP_EXTERN_C_END
