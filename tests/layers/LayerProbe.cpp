// One file of a layer that includes one header (named by the test): it
// compiles when the layer may use that header's layer, and fails for want of
// the header when it may not.
#include LAYER_PROBE_HEADER
