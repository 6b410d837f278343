; Reaching the end-of-code marker is a fatal script error.
function int main()
    EndOfFile
    Push 0
    Return
end
