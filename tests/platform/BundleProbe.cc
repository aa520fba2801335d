// A loadable library with a bundle beside it, for the bundle look-up tests.
extern "C" int BundleProbeMarker() { return 1; }
