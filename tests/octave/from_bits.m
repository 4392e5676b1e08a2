function v = from_bits(high, low)
  % FROM_BITS(HIGH, LOW) is the double whose high and low 32 bits are the
  % hexadecimal texts HIGH and LOW (literals would go through a rounding).
  v = typecast(uint32([hex2dec(low) hex2dec(high)]), 'double');
end
