// Process entry of varnok. The program spine replaces this start-up.
int main() { return 0; }
