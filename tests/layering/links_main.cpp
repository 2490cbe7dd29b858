// The whole of one layer's library and the layers it links, nothing more.
int main() {
    return 0;
}
