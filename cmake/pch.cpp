// Carrier of the tree's shared precompiled header.
