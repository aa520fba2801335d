// Plain types shared by the framework library and its wrapper.
#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_H_

#ifdef __cplusplus
extern "C" {
#endif

// The process's argc and argv as given to main.
typedef struct cef_main_args_t {
  int argc;
  char** argv;
} cef_main_args_t;

// A calendar time in UTC.
typedef struct cef_time_t {
  int year;          // four digits
  int month;         // 1 to 12
  int day_of_week;   // 0 (Sunday) to 6
  int day_of_month;  // 1 to 31
  int hour;          // 0 to 23
  int minute;        // 0 to 59
  int second;        // 0 to 59
  int millisecond;   // 0 to 999
} cef_time_t;

// Where a process message goes; a renderer's Browser::SendProcessMessage accepts only PID_BROWSER.
typedef enum {
  PID_BROWSER = 0,
  PID_RENDERER = 1,
} cef_process_id_t;

// Bits combined with | into the options of AddCustomScheme; for example STANDARD | SECURE is 1 | 8
// = 9.
typedef enum {
  CEF_SCHEME_OPTION_NONE = 0,
  CEF_SCHEME_OPTION_STANDARD = 1 << 0,
  CEF_SCHEME_OPTION_LOCAL = 1 << 1,
  CEF_SCHEME_OPTION_DISPLAY_ISOLATED = 1 << 2,
  CEF_SCHEME_OPTION_SECURE = 1 << 3,
  CEF_SCHEME_OPTION_CORS_ENABLED = 1 << 4,
  CEF_SCHEME_OPTION_CSP_BYPASSING = 1 << 5,
  CEF_SCHEME_OPTION_FETCH_ENABLED = 1 << 6,
} cef_scheme_options_t;

// Kinds of plain value, counting up by one from VTYPE_INVALID at 0, so VTYPE_STRING is 5.
typedef enum {
  VTYPE_INVALID = 0,
  VTYPE_NULL,
  VTYPE_BOOL,
  VTYPE_INT,
  VTYPE_DOUBLE,
  VTYPE_STRING,
} cef_value_type_t;

// Kinds of script value; OBJECT through FUNCTION are the object kinds, which can only be made
// while a context is entered.
typedef enum {
  V8_VALUE_TYPE_INVALID = 0,
  V8_VALUE_TYPE_UNDEFINED,
  V8_VALUE_TYPE_NULL,
  V8_VALUE_TYPE_BOOL,
  V8_VALUE_TYPE_INT,
  V8_VALUE_TYPE_UINT,
  V8_VALUE_TYPE_DOUBLE,
  V8_VALUE_TYPE_DATE,
  V8_VALUE_TYPE_STRING,
  V8_VALUE_TYPE_OBJECT,
  V8_VALUE_TYPE_ARRAY,
  V8_VALUE_TYPE_ARRAY_BUFFER,
  V8_VALUE_TYPE_FUNCTION,
} cef_v8_value_type_t;

// Bits for SetValue's attribute; READONLY | DONTDELETE is 1 | 4 = 5.
typedef enum {
  V8_PROPERTY_ATTRIBUTE_NONE = 0,
  V8_PROPERTY_ATTRIBUTE_READONLY = 1 << 0,
  V8_PROPERTY_ATTRIBUTE_DONTENUM = 1 << 1,
  V8_PROPERTY_ATTRIBUTE_DONTDELETE = 1 << 2,
} cef_v8_propertyattribute_t;

// Bits for the settings of a property served by the object's accessor; ALL_CAN_READ |
// ALL_CAN_WRITE is 3.
typedef enum {
  V8_ACCESS_CONTROL_DEFAULT = 0,
  V8_ACCESS_CONTROL_ALL_CAN_READ = 1,
  V8_ACCESS_CONTROL_ALL_CAN_WRITE = 1 << 1,
  V8_ACCESS_CONTROL_PROHIBITS_OVERWRITING = 1 << 2,
} cef_v8_accesscontrol_t;

#ifdef __cplusplus
}
#endif

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_H_
