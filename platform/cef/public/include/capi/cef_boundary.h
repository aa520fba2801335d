// The C boundary between the framework library and the wrapper that
// programs link statically. Nothing else crosses it: opaque handles of
// library objects, plain structs of client callbacks, and the entry points
// listed in CEF_ENTRY_POINTS, which the loader resolves one by one.
//
// Ownership: a handle returned by an entry point carries a new reference
// that the caller releases with cef_object_release; a handle passed as an
// argument is borrowed. The same holds for client structs in the other
// direction, which the library keeps alive through base.add_ref/release.
#ifndef CEF_INCLUDE_CAPI_CEF_BOUNDARY_H_
#define CEF_INCLUDE_CAPI_CEF_BOUNDARY_H_

#include <stddef.h>

#include "include/internal/cef_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// A UTF-16 text. |dtor| frees |str| when the receiver takes ownership; it is
// null for borrowed views.
typedef struct cef_string_t {
  // The text's UTF-16 code units; length gives how many there are.
  char16_t* str;
  size_t length;
  // Because the freeing function travels with the text, the side that takes ownership frees str
  // without knowing which allocator made it.
  void (*dtor)(char16_t* str);
} cef_string_t;

// Opaque handles of library objects.
typedef struct cef_object_t cef_object_t;
// These types are only declared, so the wrapper can hold and pass the pointers but never look
// inside them. Each operation goes through an entry point that takes the handle as self.
// References are counted through cef_object_add_ref and cef_object_release on cef_object_t, so a
// typed handle is converted to that type to be kept or released.
typedef struct cef_command_line_t cef_command_line_t;
typedef struct cef_scheme_registrar_t cef_scheme_registrar_t;
// Made by cef_process_message_create and sent with cef_browser_send_process_message. Its arguments
// are read and written through the list handle from cef_process_message_get_argument_list.
typedef struct cef_process_message_t cef_process_message_t;
// Indexed from 0 to cef_list_value_get_size minus one. Elements are read into, and written from, a
// cef_list_item_t.
typedef struct cef_list_value_t cef_list_value_t;
// Identified by the int from cef_browser_get_identifier. It can also be reached from script
// through cef_v8context_get_browser.
typedef struct cef_browser_t cef_browser_t;
typedef struct cef_frame_t cef_frame_t;
// The only query on a node is whether it is editable, through cef_domnode_is_editable.
typedef struct cef_domnode_t cef_domnode_t;
// cef_v8context_get_current gives the context script is running in. Its global object comes from
// cef_v8context_get_global, and code is run in it with cef_v8context_eval.
typedef struct cef_v8context_t cef_v8context_t;
// Made either from a cef_v8primitive_t or by the entry points for objects, arrays, array buffers
// and functions. Its primitive content is read back with cef_v8value_get_primitive.
typedef struct cef_v8value_t cef_v8value_t;
// Produced through the exception out-parameter of cef_v8context_eval. Its text is read with
// cef_v8exception_get_message.
typedef struct cef_v8exception_t cef_v8exception_t;
typedef struct cef_v8stack_trace_t cef_v8stack_trace_t;

// One element of a list value.
typedef struct cef_list_item_t {
  // Selects which of the value fields below holds the element.
  cef_value_type_t type;
  // Booleans cross as int, zero for false, as do the truth values the entry points return.
  int bool_value;
  int int_value;
  double double_value;
  // When cef_list_value_get fills this, a non-null dtor means the caller now owns the text and
  // must free it with that dtor.
  cef_string_t string_value;
} cef_list_item_t;

// The content of a script value that is not an object.
typedef struct cef_v8primitive_t {
  // Selects which of the content fields below holds the value.
  cef_v8_value_type_t type;
  int bool_value;
  int int_value;
  // Kept apart from int_value so an unsigned integer above the int range keeps its value.
  unsigned uint_value;
  double double_value;
  // The same time type that cef_time_now fills and cef_time_delta compares.
  cef_time_t date_value;
  cef_string_t string_value;
} cef_v8primitive_t;

// Every client struct starts with this.
typedef struct cef_client_base_t {
  // Each function gets its own self pointer, so one pair of counting functions can serve every
  // client struct type. The library calls add_ref when it keeps a struct past a call and release
  // when it lets go.
  void (*add_ref)(struct cef_client_base_t* self);
  void (*release)(struct cef_client_base_t* self);
} cef_client_base_t;

typedef struct cef_load_handler_t {
  // Placed first, so a pointer to the handler is also a valid pointer to its base. This is how the
  // library reaches add_ref and release on any client struct.
  cef_client_base_t base;
  // The three states arrive together as ints, zero for false.
  void (*on_loading_state_change)(struct cef_load_handler_t* self,
                                  cef_browser_t* browser, int is_loading,
                                  int can_go_back, int can_go_forward);
} cef_load_handler_t;

typedef struct cef_render_process_handler_t {
  cef_client_base_t base;
  // extra_info is borrowed for this call only. To use it later, a client takes its own reference
  // with cef_object_add_ref.
  void (*on_render_thread_created)(struct cef_render_process_handler_t* self,
                                   cef_list_value_t* extra_info);
  void (*on_web_kit_initialized)(struct cef_render_process_handler_t* self);
  void (*on_browser_created)(struct cef_render_process_handler_t* self,
                             cef_browser_t* browser);
  void (*on_browser_destroyed)(struct cef_render_process_handler_t* self,
                               cef_browser_t* browser);
  // Returns a new reference, or null.
  cef_load_handler_t* (*get_load_handler)(
      struct cef_render_process_handler_t* self);
  // The browser, frame and context are borrowed. A client that holds the context until
  // on_context_released must take its own reference first.
  void (*on_context_created)(struct cef_render_process_handler_t* self,
                             cef_browser_t* browser, cef_frame_t* frame,
                             cef_v8context_t* context);
  void (*on_context_released)(struct cef_render_process_handler_t* self,
                              cef_browser_t* browser, cef_frame_t* frame,
                              cef_v8context_t* context);
  // The exception's text can be read with cef_v8exception_get_message while the call lasts.
  void (*on_uncaught_exception)(struct cef_render_process_handler_t* self,
                                cef_browser_t* browser, cef_frame_t* frame,
                                cef_v8context_t* context,
                                cef_v8exception_t* exception,
                                cef_v8stack_trace_t* stack_trace);
  void (*on_focused_node_changed)(struct cef_render_process_handler_t* self,
                                  cef_browser_t* browser, cef_frame_t* frame,
                                  cef_domnode_t* node);
  // source_process tells which process sent the message. Its name and arguments are read through
  // the process message entry points.
  int (*on_process_message_received)(struct cef_render_process_handler_t* self,
                                     cef_browser_t* browser,
                                     cef_process_id_t source_process,
                                     cef_process_message_t* message);
} cef_render_process_handler_t;

typedef struct cef_app_t {
  cef_client_base_t base;
  // registrar is used with cef_scheme_registrar_add_custom_scheme, which takes each scheme's name
  // and an int of options.
  void (*on_register_custom_schemes)(struct cef_app_t* self,
                                     cef_scheme_registrar_t* registrar);
  // Returns a new reference, or null.
  cef_render_process_handler_t* (*get_render_process_handler)(
      struct cef_app_t* self);
} cef_app_t;

// |retval| receives a new reference; |exception|, when set, is thrown.
typedef struct cef_v8handler_t {
  cef_client_base_t base;
  // argv holds argc borrowed values, and object is passed alongside them. The handler reaches the
  // library by being given to cef_v8value_create_function.
  int (*execute)(struct cef_v8handler_t* self, const cef_string_t* name,
                 cef_v8value_t* object, size_t argc,
                 cef_v8value_t* const* argv, cef_v8value_t** retval,
                 cef_string_t* exception);
} cef_v8handler_t;

typedef struct cef_v8accessor_t {
  cef_client_base_t base;
  // Called for the keys set up with cef_v8value_set_accessor on an object that
  // cef_v8value_create_object made with this accessor.
  int (*get)(struct cef_v8accessor_t* self, const cef_string_t* name,
             cef_v8value_t* object, cef_v8value_t** retval,
             cef_string_t* exception);
  int (*set)(struct cef_v8accessor_t* self, const cef_string_t* name,
             cef_v8value_t* object, cef_v8value_t* value,
             cef_string_t* exception);
} cef_v8accessor_t;

typedef struct cef_v8interceptor_t {
  cef_client_base_t base;
  // Access by name and access by index reach separate functions. Indexes are int, matching
  // cef_v8value_get_by_index and cef_v8value_set_by_index.
  int (*get_byname)(struct cef_v8interceptor_t* self, const cef_string_t* name,
                    cef_v8value_t* object, cef_v8value_t** retval,
                    cef_string_t* exception);
  int (*get_byindex)(struct cef_v8interceptor_t* self, int index,
                     cef_v8value_t* object, cef_v8value_t** retval,
                     cef_string_t* exception);
  int (*set_byname)(struct cef_v8interceptor_t* self, const cef_string_t* name,
                    cef_v8value_t* object, cef_v8value_t* value,
                    cef_string_t* exception);
  int (*set_byindex)(struct cef_v8interceptor_t* self, int index,
                     cef_v8value_t* object, cef_v8value_t* value,
                     cef_string_t* exception);
} cef_v8interceptor_t;

typedef struct cef_v8array_buffer_release_callback_t {
  cef_client_base_t base;
  // Hands back the buffer that was given to cef_v8value_create_array_buffer with this callback, so
  // the client can free that memory.
  void (*release_buffer)(struct cef_v8array_buffer_release_callback_t* self,
                         void* buffer);
} cef_v8array_buffer_release_callback_t;

// X(return type, name, parameter list), in the order the loader resolves
// them. cef_api_hash comes first so that a library of another version is
// recognised even when its later entries differ.
#define CEF_ENTRY_POINTS(X)                                                   \
  X(const char*, cef_api_hash, (int entry))                                   \
  X(int, cef_execute_process,                                                 \
    (const cef_main_args_t* args, cef_app_t* application,                     \
     void* windows_sandbox_info))                                             \
  X(void, cef_object_add_ref, (cef_object_t * object))                        \
  X(void, cef_object_release, (cef_object_t * object))                        \
  X(cef_command_line_t*, cef_command_line_create, (void))                     \
  X(void, cef_command_line_init_from_argv,                                    \
    (cef_command_line_t * self, int argc, const char* const* argv))           \
  X(int, cef_command_line_has_switch,                                         \
    (cef_command_line_t * self, const cef_string_t* name))                    \
  X(void, cef_command_line_get_switch_value,                                  \
    (cef_command_line_t * self, const cef_string_t* name,                     \
     cef_string_t* value))                                                    \
  X(int, cef_scheme_registrar_add_custom_scheme,                              \
    (cef_scheme_registrar_t * self, const cef_string_t* name, int options))  \
  X(int, cef_crash_reporting_enabled, (void))                                 \
  X(void, cef_set_crash_key_value,                                            \
    (const cef_string_t* key, const cef_string_t* value))                     \
  X(int, cef_time_now, (cef_time_t * time))                                   \
  X(int, cef_time_delta,                                                      \
    (const cef_time_t* start, const cef_time_t* end, long long* delta))       \
  X(cef_process_message_t*, cef_process_message_create,                       \
    (const cef_string_t* name))                                               \
  X(void, cef_process_message_get_name,                                       \
    (cef_process_message_t * self, cef_string_t * name))                      \
  X(cef_list_value_t*, cef_process_message_get_argument_list,                 \
    (cef_process_message_t * self))                                           \
  X(size_t, cef_list_value_get_size, (cef_list_value_t * self))               \
  X(int, cef_list_value_get,                                                  \
    (cef_list_value_t * self, size_t index, cef_list_item_t * item))          \
  X(int, cef_list_value_set,                                                  \
    (cef_list_value_t * self, size_t index, const cef_list_item_t* item))     \
  X(int, cef_browser_get_identifier, (cef_browser_t * self))                  \
  X(int, cef_browser_send_process_message,                                    \
    (cef_browser_t * self, cef_process_id_t target,                           \
     cef_process_message_t * message))                                        \
  X(int, cef_domnode_is_editable, (cef_domnode_t * self))                     \
  X(cef_v8context_t*, cef_v8context_get_current, (void))                      \
  X(cef_browser_t*, cef_v8context_get_browser, (cef_v8context_t * self))      \
  X(cef_v8value_t*, cef_v8context_get_global, (cef_v8context_t * self))       \
  X(int, cef_v8context_enter, (cef_v8context_t * self))                       \
  X(int, cef_v8context_exit, (cef_v8context_t * self))                        \
  X(int, cef_v8context_is_same,                                               \
    (cef_v8context_t * self, cef_v8context_t * that))                         \
  X(int, cef_v8context_eval,                                                  \
    (cef_v8context_t * self, const cef_string_t* code,                        \
     const cef_string_t* script_url, int start_line, cef_v8value_t** retval,  \
     cef_v8exception_t** exception))                                          \
  X(void, cef_v8exception_get_message,                                        \
    (cef_v8exception_t * self, cef_string_t * message))                       \
  X(cef_v8value_t*, cef_v8value_create_primitive,                             \
    (const cef_v8primitive_t* content))                                       \
  X(cef_v8value_t*, cef_v8value_create_object,                                \
    (cef_v8accessor_t * accessor, cef_v8interceptor_t * interceptor))         \
  X(cef_v8value_t*, cef_v8value_create_array, (int length))                   \
  X(cef_v8value_t*, cef_v8value_create_array_buffer,                          \
    (void* buffer, size_t length,                                             \
     cef_v8array_buffer_release_callback_t* release_callback))                \
  X(cef_v8value_t*, cef_v8value_create_function,                              \
    (const cef_string_t* name, cef_v8handler_t* handler))                     \
  X(void, cef_v8value_get_primitive,                                          \
    (cef_v8value_t * self, cef_v8primitive_t * content))                      \
  X(cef_v8value_t*, cef_v8value_get_by_key,                                   \
    (cef_v8value_t * self, const cef_string_t* key))                          \
  X(int, cef_v8value_set_by_key,                                              \
    (cef_v8value_t * self, const cef_string_t* key, cef_v8value_t* value,     \
     int attribute))                                                          \
  X(int, cef_v8value_set_accessor,                                            \
    (cef_v8value_t * self, const cef_string_t* key, int settings,             \
     int attribute))                                                          \
  X(cef_v8value_t*, cef_v8value_get_by_index,                                 \
    (cef_v8value_t * self, int index))                                        \
  X(int, cef_v8value_set_by_index,                                            \
    (cef_v8value_t * self, int index, cef_v8value_t* value))                  \
  X(cef_v8value_t*, cef_v8value_execute_function,                             \
    (cef_v8value_t * self, cef_v8context_t * context, cef_v8value_t * object, \
     size_t argc, cef_v8value_t* const* argv))

#ifdef __cplusplus
}
#endif

#endif  // CEF_INCLUDE_CAPI_CEF_BOUNDARY_H_
