; Running into a function's entry marker is a fatal script error.
function int main()
    FunctionEntry helper
    Push 0
    Return
end

function int helper(string name, float weight)
    Push 1
    Return
end
