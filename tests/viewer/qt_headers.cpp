// Empty on purpose: the target built from it parses the Qt headers that every widget
// test includes, once, for the tests to reuse.
