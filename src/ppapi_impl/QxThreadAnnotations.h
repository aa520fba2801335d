#ifndef QX_THREAD_ANNOTATIONS_H_
#define QX_THREAD_ANNOTATIONS_H_

// Clang's thread-safety analysis, checked by the clang build; no effect
// elsewhere.
#if defined(__clang__)
#define QX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define QX_THREAD_ANNOTATION(x)
#endif

#define QX_GUARDED_BY(lock) QX_THREAD_ANNOTATION(guarded_by(lock))
#define QX_PT_GUARDED_BY(lock) QX_THREAD_ANNOTATION(pt_guarded_by(lock))
#define QX_REQUIRES(...) QX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define QX_EXCLUDES(...) QX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

#endif
