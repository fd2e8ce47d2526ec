function main takes integer count returns nothing
endfunction
