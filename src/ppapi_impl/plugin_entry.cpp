// QxRTCPlugin.so is the static plug-in library linked whole; its entry
// points come from the module glue and the frame entry functions.
